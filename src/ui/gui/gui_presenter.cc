// The graphical presenter's threads and its operator.
//
// Only the main thread touches FLTK. Any thread may notify; it queues the
// window and wakes FLTK once (a second wake before the main thread has looked
// would only fill FLTK's wake-up pipe). Widgets never call the model from
// inside FLTK's event handling: they queue an input action, and the main
// thread runs it after FLTK returns, so a click that opens a nested modal
// loop (a message box) does not nest FLTK's event dispatch.
#include "ui/gui/gui_presenter.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os2/pm/model.h"
#include "ui/gui/frame.h"
#include "ui/gui/look.h"
#include "ui/headless.h"

namespace {
// Set by the first wake and cleared only by the main thread in Idle, so any number of
// notifications between two looks at the queue cost one Fl::awake.
std::atomic<bool> wakeSent{false};

void WakeMainThread() {
  // exchange returns the old value, so only the caller that flips false to true writes to FLTK's
  // pipe.
  if (!wakeSent.exchange(true)) Fl::awake();
}
}  // namespace

GuiPresenter* GuiPresenter::Create(Options options, std::string* why) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    *why = "DISPLAY is not set";
    return nullptr;
  }
  // FLTK ends the process when it cannot open the display; ask X first.
  Display* display = XOpenDisplay(name);
  if (!display) {
    *why = std::string("cannot open display ") + name;
    return nullptr;
  }
  fl_open_display(display);
  Fl::lock();  // lets other threads wake the main thread
  gui::ApplyLook();
  SetSystemValue(SV_CXSCREEN, Fl::w());
  SetSystemValue(SV_CYSCREEN, Fl::h());
  return new GuiPresenter(std::move(options));
}

GuiPresenter::GuiPresenter(Options options)
    : options_(std::move(options)), main_(std::this_thread::get_id()) {
  if (options_.hasScript)
    transcript_ = std::make_unique<HeadlessPresenter>(OperatorScript{}, options_.transcript);
  // Opening with trunc empties any earlier trace; Trace then only appends.
  if (!options_.tracePath.empty()) std::ofstream(options_.tracePath, std::ios::trunc);
}

GuiPresenter::~GuiPresenter() = default;

void GuiPresenter::Queue(Event event, HWND window) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    pending_.emplace_back(event, window);
  }
  // The main thread needs no wake-up for its own notifications, since it syncs in Idle before it
  // waits.
  if (std::this_thread::get_id() != main_) WakeMainThread();
}

void GuiPresenter::Opened(HWND window) {
  if (transcript_) transcript_->Opened(window);
  Queue(Event::Open, window);
}

void GuiPresenter::Closed(HWND window) {
  if (transcript_) transcript_->Closed(window);
  Queue(Event::Close, window);
}

void GuiPresenter::Changed(HWND window) {
  if (transcript_) transcript_->Changed(window);
  Queue(Event::Change, window);
}

void GuiPresenter::Wake() {
  if (std::this_thread::get_id() != main_) WakeMainThread();
}

// Called by widgets on the main thread, so inputs_ needs no lock.
void GuiPresenter::Input(std::function<void()> action) { inputs_.push_back(std::move(action)); }

void GuiPresenter::RunInputs() {
  while (!inputs_.empty()) {
    // The action is moved out and popped before it runs, because it may queue further inputs;
    // those join the back of the deque and run in this same loop.
    std::function<void()> action = std::move(inputs_.front());
    inputs_.pop_front();
    action();
  }
}

void GuiPresenter::Sync() {
  std::vector<std::pair<Event, HWND>> events;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Swapping under the lock lets Refresh call the model without holding lock_, and notifications
    // that arrive meanwhile land in the emptied pending_ for the next Sync.
    events.swap(pending_);
  }
  std::set<HWND> refreshed;
  for (auto [event, h] : events) {
    auto it = frames_.find(h);
    switch (event) {
      case Event::Open: {
        // The frame is stored even when Refresh fails, and stays in frames_ until a Close event
        // for its handle.
        bool fresh = it == frames_.end();
        gui::Frame* frame = fresh ? new gui::Frame(h, this) : it->second;
        if (fresh) frames_[h] = frame;
        if (!frame->Refresh()) break;
        refreshed.insert(h);
        if (fresh) {
          // The first trace line of a window follows its first paint.
          Fl::flush();  // painted before anyone reads the trace
          Trace(frame, "window");
        }
        break;
      }
      case Event::Change:
        // A window already refreshed in this batch, by its Open or an earlier Change, is skipped,
        // so a burst of changes costs one refresh.
        if (!refreshed.insert(h).second) break;
        if (it != frames_.end()) {
          gui::Frame* frame = it->second;
          // The geometry is taken before Refresh so that only a move or resize writes an "update"
          // trace.
          int x = frame->x(), y = frame->y(), w = frame->w(), h = frame->h();
          frame->Refresh();
          if (x != frame->x() || y != frame->y() || w != frame->w() || h != frame->h())
            Trace(frame, "update");
        } else {
          // A handle that is not a frame is taken as a control; the first frame that owns it
          // refreshes it.
          for (auto& [handle, frame] : frames_)
            if (frame->RefreshControl(h)) break;
        }
        break;
      case Event::Close:
        if (it != frames_.end()) {
          it->second->hide();
          Fl::delete_widget(it->second);
          frames_.erase(it);
        }
        // The operator's bookkeeping for this showing goes, so a later window with the same handle
        // starts unacted and not waiting.
        instances_.erase(h);
        break;
    }
  }
}

bool GuiPresenter::Idle(HWND active) {
  // A worker must not touch FLTK: it records its active window in due_ for PlayOperator and wakes
  // the main thread, and reports that it did nothing here.
  if (std::this_thread::get_id() != main_) {
    // A worker's dialog: the main thread shows it and plays the operator on it.
    if (options_.hasScript) {
      std::lock_guard<std::mutex> lock(lock_);
      due_.insert(active);
    }
    WakeMainThread();
    return false;
  }
  // Cleared before Sync, so a notification that arrives during Sync sends a fresh wake-up.
  wakeSent = false;
  Sync();
  // After the operator acts, a second Sync lets the widgets show the result, and Idle returns
  // without blocking.
  if (options_.hasScript && PlayOperator(active)) {
    Sync();
    return true;
  }
  if (!inputs_.empty()) {
    RunInputs();
    return true;
  }
  // Pending drawing is pushed to the X server before the main thread blocks.
  Fl::flush();
  // The timeout only bounds a wake-up that went missing; every notification
  // and every message for the main thread wakes it at once.
  Fl::wait(0.5);
  // Inputs queued by event handlers during Fl::wait run here, after FLTK has returned.
  wakeSent = false;
  Sync();
  RunInputs();
  return true;
}

void GuiPresenter::Trace(gui::Frame* frame, const char* what) {
  if (options_.tracePath.empty()) return;
  std::ofstream out(options_.tracePath, std::ios::app);
  const WindowInfo& f = frame->info();
  int screenH = gui::ScreenHeight();
  // Dialogs are named by template id, other windows by their id. The model's y counts up from the
  // screen's bottom, so the top edge is screenH - y - cy: with a screen 768 high, y 100 and cy
  // 200, the top is at 468.
  out << what << ' ' << (f.isDialog ? f.templateId : f.id) << ' ' << (f.isMessageBox ? "box" : "dialog")
      << ' ' << frame->x() << ' ' << frame->y() << ' ' << frame->w() << ' ' << frame->h() << " model "
      << f.x << ' ' << screenH - f.y - f.cy << ' ' << f.cx << ' ' << f.cy << '\n';
  for (gui::Control* c : frame->controls()) {
    const WindowInfo& i = c->info();
    Fl_Widget* w = c->widget();
    // FLTK places child widgets relative to their window, so the frame's origin is added; the
    // model side adds the frame's y to the control's before flipping.
    out << "control " << i.id << ' ' << (w->visible() ? "shown" : "hidden") << ' '
        << frame->x() + w->x() << ' ' << frame->y() + w->y() << ' ' << w->w() << ' ' << w->h()
        << " model " << f.x + i.x << ' ' << screenH - (f.y + i.y + i.cy) << ' ' << i.cx << ' '
        << i.cy << '\n';
  }
  out << "end\n";
}

// The operator: the same rules and transcript as a headless run, played by
// pressing, typing into and choosing in the widgets.

void GuiPresenter::Say(const std::string& line) {
  // Each line is flushed at once, so the transcript is complete even when the run ends through
  // _Exit.
  if (!options_.transcript) return;
  std::lock_guard<std::mutex> lock(lock_);
  std::fprintf(options_.transcript, "%s\n", line.c_str());
  std::fflush(options_.transcript);
}

void GuiPresenter::Unanswered(const std::string& line) {
  Say(line);
  std::fprintf(stderr, "quivox: %s\n", line.c_str());
  // _Exit skips the stdio flush and every destructor, so all output streams are flushed first; the
  // run ends with status 125.
  std::fflush(nullptr);
  std::_Exit(125);
}

bool GuiPresenter::PlayOperator(HWND active) {
  std::set<HWND> due;
  {
    std::lock_guard<std::mutex> lock(lock_);
    due.swap(due_);
  }
  bool acted = false;
  // ActOn is called before the ||, so every due window gets its turn even after one has acted.
  for (HWND window : due) acted = ActOn(window) || acted;
  return ActOn(active) || acted;
}

bool GuiPresenter::ActOn(HWND window) {
  WindowInfo info;
  if (!window || !QueryWindowInfo(window, &info) || !info.visible) return false;
  auto it = frames_.find(window);
  if (it == frames_.end()) return false;  // not shown yet: its Opened is on the way
  // A message box goes to the message rules; every other window goes to the rules for its dialog
  // or window id.
  return info.isMessageBox ? AnswerMessageBox(window, it->second)
                           : ActOnDialog(window, it->second);
}

bool GuiPresenter::AnswerMessageBox(HWND box, gui::Frame* frame) {
  WindowInfo text;
  QueryWindowInfo(WinWindowFromID(box, kMessageBoxTextId), &text);
  // The first message rule in script order whose glob matches the box's text decides; no lone-OK
  // fallback is applied here.
  for (const OperatorRule& rule : options_.script.rules) {
    if (!rule.isMessage || !GlobMatch(rule.glob, text.text)) continue;
    gui::Control* button = frame->FindById(rule.answer);
    if (!button)
      Unanswered(WindowName(box) + " has no button for the answer of operator line " +
                 std::to_string(rule.line));
    Say("> " + button->info().text);
    // Activate only queues the widget's input, so RunInputs hands it to the model before this
    // returns.
    button->Activate();
    RunInputs();
    return true;
  }
  Unanswered("no operator rule answers " + WindowName(box));
}

bool GuiPresenter::ActOnDialog(HWND window, gui::Frame* frame) {
  const WindowInfo& info = frame->info();
  ULONG id = info.isDialog ? info.templateId : info.id;
  std::vector<const OperatorRule*> rules;
  for (const OperatorRule& rule : options_.script.rules)
    if (!rule.isMessage && rule.dialogId == id) rules.push_back(&rule);
  const OperatorRule* rule = nullptr;
  // rulesUsed_ counts per id across all showings, instances_ per showing. With two rules for one
  // dialog, the first Idle takes rule 1 and, if the dialog is still open, the next takes rule 2; a
  // later showing repeats rule 2, but a third attempt on the same showing finds nothing and ends
  // the run.
  Instance& instance = instances_[window];
  // After a Wait step the operator leaves this showing alone until it closes.
  if (instance.waiting) return false;
  size_t& used = rulesUsed_[id];
  if (used < rules.size()) rule = rules[used++];
  else if (!rules.empty() && !instance.acted) rule = rules.back();  // repeats per showing
  instance.acted = true;
  if (!rule) {
    if (!info.isDialog) return false;  // a frame without rules stays open, as a person may leave it
    Unanswered((rules.empty() ? "no operator rule answers " : "no operator rule left for ") +
               WindowName(window));
  }
  for (const OperatorStep& step : rule->steps) {
    if (step.action == OperatorAction::Wait) {
      instances_[window].waiting = true;
      // True only when steps ran before the Wait; a leading Wait counts as nothing done.
      return &step != &rule->steps.front();
    }
    Say("> " + DescribeStep(step));
    std::string why;
    if (!ApplyStep(frame, step, &why))
      Unanswered("operator line " + std::to_string(rule->line) + ": " + DescribeStep(step) +
                 " on " + WindowName(window) + ": " + why);
    Sync();  // the next step sees what this one did
  }
  return true;
}

bool GuiPresenter::ApplyStep(gui::Frame* frame, const OperatorStep& step, std::string* why) {
  if (step.action == OperatorAction::Close) {
    HWND h = frame->frameHandle;
    // Close needs no control; it is the request a click on the close box makes.
    bool done = RequestClose(h);  // the close box's request
    return done;
  }
  gui::Control* control = frame->FindById(step.id);
  WindowInfo info;
  // A missing control passes a null handle, which OperatorCanReach reports as "no such control".
  if (!OperatorCanReach(control ? control->hwnd : 0, &info, why)) return false;
  bool isButton = info.className == WC_BUTTON;
  ULONG kind = info.style & BS_PRIMARYSTYLES;
  // Every button style except the push button counts as checkable: check boxes, radio buttons and
  // the like.
  bool checkable = isButton && kind != BS_PUSHBUTTON;
  bool done = false;
  switch (step.action) {
    case OperatorAction::Click:
      if (!isButton) break;
      control->Activate();
      done = true;
      break;
    case OperatorAction::Check:
    case OperatorAction::Uncheck: {
      if (!checkable) break;
      int want = step.action == OperatorAction::Check;
      // Asking for the state the button already has succeeds without a click and without running
      // inputs.
      if (info.checked == want) return true;
      if (!want && kind == BS_AUTORADIOBUTTON) {
        *why = "a radio button is unchecked by choosing another";
        return false;
      }
      control->Activate();
      done = true;
      break;
    }
    case OperatorAction::Text:
      // A read-only multi-line entry refuses text and ends with the generic "does not take this
      // action".
      if (info.className == WC_MLE && (info.style & MLS_READONLY)) break;
      done = control->Type(step.argument);
      break;
    case OperatorAction::Select:
      if (!control->Choose(step.index)) {
        *why = "no item " + std::to_string(step.index);
        return false;
      }
      done = true;
      break;
    case OperatorAction::Open:
      if (!control->OpenNamed(step.argument)) {
        *why = "no record named " + step.argument;
        return false;
      }
      done = true;
      break;
    default:
      break;
  }
  if (!done) {
    *why = "the control does not take this action";
    return false;
  }
  // The widget's queued input reaches the model before the next step, and the Sync in ActOnDialog
  // then shows its effect.
  RunInputs();
  return true;
}

Presenter* MakeGuiPresenterFromEnvironment(std::string* why) {
  GuiPresenter::Options options;
  const char* path = std::getenv("QUIVOX_OPERATOR");
  if (path && *path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // A file that cannot be opened leaves the stream failed, and that reads as "cannot be read".
    if (!in) error = "cannot be read";
    else if (!ParseOperatorScript(text.str(), &options.script, &error)) error = "line " + error;
    if (!error.empty()) {
      std::fprintf(stderr, "quivox: operator script %s: %s\n", path, error.c_str());
      std::fflush(nullptr);
      // A broken script ends the run before any display is opened.
      std::_Exit(125);
    }
    options.hasScript = true;
    // With a script the transcript goes to standard output, as in a headless run.
    options.transcript = stdout;
  }
  if (const char* trace = std::getenv("QUIVOX_GUI_TRACE")) options.tracePath = trace;
  return GuiPresenter::Create(std::move(options), why);
}
