// Which presenter shows the window model, decided from the environment.
#pragma once
#include "os2/pm/presenter.h"

// QUIVOX_UI names the presenter; every choice that has no presenter built in
// yet, and no display at all, comes down to the headless one.
Presenter* ChoosePresenterFromEnvironment();
