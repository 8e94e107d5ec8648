/*
 * Wraps whichever presenter was chosen so the run log records every window that opens, and both
 * the log and the active answer recorder see each input. Every presenter call is passed on
 * unchanged. WithObservers hooks input only when a log is open or a recorder is active; otherwise
 * it hands back the inner presenter itself.
 */
#include "ui/observing_presenter.h"

#include "os2/pm/model.h"
#include "ui/answer_recorder.h"
#include "ui/run_log.h"

namespace {

class ObservingPresenter : public Presenter {
 public:
  explicit ObservingPresenter(Presenter* inner) : inner_(inner) {}
  void Opened(HWND window) override {
    RunLogWindow(window);
    if (inner_) inner_->Opened(window);
  }
  void Closed(HWND window) override {
    if (inner_) inner_->Closed(window);
  }
  void Changed(HWND window) override {
    if (inner_) inner_->Changed(window);
  }
  // With no inner presenter, Idle never claims to have acted.
  bool Idle(HWND active) override { return inner_ && inner_->Idle(active); }
  void Wake() override {
    if (inner_) inner_->Wake();
  }

 private:
  Presenter* inner_;
};

void OnInput(InputKind kind, HWND window, const char* text, LONG index) {
  RunLogInput(kind, window, text, index);
  if (AnswerRecorder* r = ActiveRecorder()) r->Input(kind, window, text, index);
}

}  // namespace

Presenter* WithObservers(Presenter* inner) {
  if (!RunLogOpen() && !ActiveRecorder()) return inner;
  SetInputObserver(&OnInput);
  return new ObservingPresenter(inner);
}
