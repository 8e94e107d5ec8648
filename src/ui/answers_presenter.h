// Unattended installations: the answer file plays the user, and the output
// is what the headless presenter prints for a person reading along.
#pragma once
#include <memory>
#include <string>

#include "os2/pm/presenter.h"
#include "ui/answers_player.h"
#include "ui/headless.h"

class AnswersPresenter : public Presenter {
 public:
  explicit AnswersPresenter(std::unique_ptr<AnswerPlayer> player);
  void Opened(HWND window) override { printer_.Opened(window); }
  void Closed(HWND window) override { printer_.Closed(window); }
  void Changed(HWND window) override { printer_.Changed(window); }
  bool Idle(HWND active) override;

 private:
  HeadlessPresenter printer_;
  std::unique_ptr<AnswerPlayer> player_;
};

// Exit code of a run the answers cannot finish: what a person must add.
constexpr int kUnsettledExitCode = 125;
// Set when a question during the run found no answer: the run was cancelled
// and cleaned up, and the program ends with kUnsettledExitCode and this line.
std::string& DeferredUnsettled();
