// The presenter for runs without a display: it prints what a person would
// see and lets an operator script play the user.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "ui/operator_script.h"
#include "os2/pm/model.h"
#include "os2/pm/presenter.h"

class HeadlessPresenter : public Presenter {
 public:
  HeadlessPresenter(OperatorScript script, std::FILE* out);
  void Opened(HWND window) override;
  void Closed(HWND window) override;
  void Changed(HWND window) override;
  bool Idle(HWND active) override;

  // Called with a line naming a dialog or message box nobody answers. The
  // default prints it and ends the process with 125; when a replacement
  // returns, the window is dismissed with DID_ERROR so the run goes on.
  std::function<void(const std::string& line)> onUnanswered;

  // Without any operator script nobody could answer, but a box whose only
  // button is OK asks nothing: it is shown and acknowledged, so a plain run
  // still reports a refusal and ends with the program's own exit code.
  bool acknowledgeLoneOk = false;

 private:
  struct Instance {
    bool acted = false;
    bool waiting = false;
  };
  bool AnswerMessageBox(HWND box);
  bool ActOnWindow(HWND window);
  bool Apply(HWND window, const OperatorStep& step, std::string* why);
  void Unanswered(HWND window, const std::string& line);
  void Print(const std::string& line);  // with the lock held

  OperatorScript script_;
  std::FILE* out_;
  bool terminal_;
  std::mutex lock_;
  std::map<ULONG, size_t> rulesUsed_;  // per dialog id
  std::map<HWND, Instance> instances_;
  std::string lastBar_;
  bool barOpen_ = false;  // a bar drawn in place awaits its line end
};

// QUIVOX_OPERATOR names the script (none: only lone OK boxes are answered). A script
// that cannot be read or parsed is refused here with its line number and
// the process ends with 125.
Presenter* MakeHeadlessPresenterFromEnvironment();
// The heading a person would read first: the topmost visible text.
std::string DialogHeading(HWND dialog);
// How the transcript names a window: a message box by its text, a dialog by
// its template and heading.
std::string WindowName(HWND window);
// Whether an operator rule can act on a control as a person could: it
// exists, is shown and enabled. Fills info, or says why not.
bool OperatorCanReach(HWND control, WindowInfo* info, std::string* why);
