// The program, not the window model, picks the presenter: the model only
// calls the factory startup hands it, so it never depends on a presenter.
#include "ui/choose_presenter.h"

#include "ui/headless.h"

Presenter* ChoosePresenterFromEnvironment() { return MakeHeadlessPresenterFromEnvironment(); }
