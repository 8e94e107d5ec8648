// The presenter in use: set by the program or made once by its factory, and
// told of every window that opens, changes or closes.
#include "os2/pm/presenter_link.h"

#include <atomic>

#include "os2/pm/window_state.h"

static Presenter* PresenterNow() {
  Lock lock(WS().lock);
  return WS().presenter;
}
void NotifyChanged(HWND window) {
  if (Presenter* p = PresenterNow()) p->Changed(window);
}
void NotifyOpened(HWND window) {
  if (Presenter* p = PresenterNow()) p->Opened(window);
}
void NotifyClosed(HWND window) {
  if (Presenter* p = PresenterNow()) p->Closed(window);
}

void SetPresenter(Presenter* presenter) {
  Lock lock(WS().lock);
  WS().presenter = presenter;
  WS().presenterChosen = true;
}
Presenter* CurrentPresenter() { return PresenterNow(); }

void SetPresenterFactory(PresenterFactory factory) {
  Lock lock(WS().lock);
  WS().presenterFactory = factory;
}

void ChoosePresenterOnce() {
  PresenterFactory factory;
  {
    Lock lock(WS().lock);
    if (WS().presenterChosen) return;
    WS().presenterChosen = true;
    factory = WS().presenterFactory;
  }
  // The factory runs without the lock: it may print, read files or end the
  // process, and none of that may happen inside the model.
  Presenter* p = factory ? factory() : nullptr;
  Lock lock(WS().lock);
  WS().presenter = p;
}

namespace {
std::atomic<InputObserver> inputObserver{nullptr};
}  // namespace
void SetInputObserver(InputObserver observer) { inputObserver = observer; }
void ObserveInput(InputKind kind, HWND window, const char* text, LONG index) {
  if (InputObserver o = inputObserver.load()) o(kind, window, text, index);
}
