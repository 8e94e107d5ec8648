// Which presenter shows the model: the first WinInitialize decides.
#include "os2/pm/core.h"
#include "os2/pm/headless.h"

void ChoosePresenterOnce() {
  {
    Lock lock(WS().lock);
    if (WS().presenterChosen) return;
    WS().presenterChosen = true;
  }
  // No GUI presenter is built in yet: every choice of QUIVOX_UI, and no
  // display at all, comes down to the headless one.
  Presenter* p = MakeHeadlessPresenterFromEnvironment();
  Lock lock(WS().lock);
  WS().presenter = p;
}
