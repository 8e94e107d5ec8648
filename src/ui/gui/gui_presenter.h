// The graphical presenter: the window model shown as FLTK windows under X.
//
// FLTK belongs to the main thread. Notifications from any thread only queue
// what changed and wake FLTK; the main thread, whenever the model lets it
// wait (Idle), brings the widgets up to date, waits for X events and then runs
// the input actions the widgets queued, through the model's input calls.
// Workers' dialogs and message boxes are shown by the main thread while the
// worker waits in its own modal loop.
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "os2/pm/presenter.h"
#include "ui/gui/controls.h"
#include "ui/operator_script.h"

class HeadlessPresenter;

namespace gui {
class Frame;
}

class GuiPresenter : public Presenter, private gui::InputSink {
 public:
  struct Options {
    // With a script the operator plays the user through the widgets and the
    // transcript a headless run prints goes to `transcript`.
    bool hasScript = false;
    OperatorScript script;
    std::FILE* transcript = nullptr;
    // Tests: every shown window's controls, read back from the widgets.
    std::string tracePath;
  };
  // Opens the X display; nullptr with the reason in *why when there is none.
  // Call on the thread that runs the wizard's pages.
  static GuiPresenter* Create(Options options, std::string* why);
  ~GuiPresenter() override;

  void Opened(HWND window) override;
  void Closed(HWND window) override;
  void Changed(HWND window) override;
  bool Idle(HWND active) override;
  void Wake() override;

 private:
  explicit GuiPresenter(Options options);
  void Input(std::function<void()> action) override;
  enum class Event { Open, Change, Close };
  void Queue(Event event, HWND window);
  void Sync();            // main thread: widgets take the model's state
  void RunInputs();
  void Trace(gui::Frame* frame, const char* what);  // "window" first, "update" when moved
  // The operator, on the main thread.
  bool PlayOperator(HWND active);
  bool ActOn(HWND window);
  bool AnswerMessageBox(HWND box, gui::Frame* frame);
  bool ActOnDialog(HWND window, gui::Frame* frame);
  bool ApplyStep(gui::Frame* frame, const OperatorStep& step, std::string* why);
  [[noreturn]] void Unanswered(const std::string& line);
  void Say(const std::string& line);

  Options options_;
  std::thread::id main_;
  std::unique_ptr<HeadlessPresenter> transcript_;  // prints what a headless run prints
  std::mutex lock_;
  std::vector<std::pair<Event, HWND>> pending_;
  std::set<HWND> due_;  // windows whose thread waits for the operator
  // Main thread only.
  std::map<HWND, gui::Frame*> frames_;
  std::deque<std::function<void()>> inputs_;
  std::map<ULONG, size_t> rulesUsed_;
  struct Instance {
    bool acted = false;
    bool waiting = false;
  };
  std::map<HWND, Instance> instances_;
};

// QUIVOX_OPERATOR and QUIVOX_GUI_TRACE read as the headless presenter reads
// them; nullptr with *why when no display can be opened.
Presenter* MakeGuiPresenterFromEnvironment(std::string* why);
