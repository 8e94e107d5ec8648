// Puts the run log and the answer recorder beside whichever presenter was
// chosen: they see the same windows and input, and the presenter knows
// nothing of them.
#pragma once
#include "os2/pm/presenter.h"

// Returns `inner` itself when neither --log nor --record was given, so a run
// without options goes exactly the way it always did.
Presenter* WithObservers(Presenter* inner);
