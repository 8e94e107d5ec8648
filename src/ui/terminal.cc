// The terminal presenter: a careful line dialogue rather than a full-screen
// form. Every page is printed once, top to bottom, and stays in the
// scrollback, so a person can scroll up to what the licence said, copy a
// run into a support request, use a screen reader or a serial console, and
// a resize never leaves a half-drawn screen. Only the progress bar is drawn
// in place.
//
// Input arrives on a reader thread. The presenter acts only from Idle, on
// the thread that owns the window, because a click may open a message box
// that the same person has to answer next: acting from the reader would
// leave that box waiting for a reader that is itself waiting for the click.
#include "ui/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "os2/pm/messages.h"
#include "os2/pm/model.h"
#include "wizard/resources/resource_ids.h"

namespace {

// Lowers the copy it is given.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Trims only spaces and tabs.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool IsEnabled(HWND control) {
  WindowInfo info;
  return QueryWindowInfo(control, &info) && info.visible && info.enabled;
}

// Dialogs and message boxes are shown when visible. Any other visible window is shown only if an
// MLE sits among its children or grandchildren, which is how a text viewer frame is recognized.
bool Renderable(HWND window) {
  WindowInfo info;
  if (!QueryWindowInfo(window, &info) || !info.visible) return false;
  if (info.isDialog || info.isMessageBox) return true;
  for (HWND h : ChildWindows(window)) {
    WindowInfo c;
    if (QueryWindowInfo(h, &c) && c.className == WC_MLE) return true;
    for (HWND g : ChildWindows(h))
      if (QueryWindowInfo(g, &c) && c.className == WC_MLE) return true;
  }
  return false;
}

}  // namespace

// The echo callback runs on the reader thread and writes under lock_, tracking whether the cursor
// is at a line start. Events go to Deliver. Start comes last, so no callback runs before input_ is
// set.
TerminalPresenter::TerminalPresenter(int inFd, std::FILE* out, std::unique_ptr<AnswerPlayer> answers)
    : out_(out), outFd_(fileno(out)), outTerminal_(isatty(fileno(out))), answers_(std::move(answers)) {
  input_ = std::make_unique<TerminalInput>(
      inFd,
      [this](const std::string& text) {
        std::lock_guard<std::mutex> hold(lock_);
        if (!text.empty()) atLineStart_ = text.back() == '\n';
        std::fputs(text.c_str(), out_);
        std::fflush(out_);
      },
      [this](InputEvent event) { Deliver(std::move(event)); });
  input_->Start();
}

int TerminalPresenter::Width() const {
  int columns, rows;
  TerminalSize(outFd_, &columns, &rows);
  return columns;
}

// Called with lock_ held, as every caller does.
void TerminalPresenter::Say(const std::string& text) {
  // Whatever is said next starts on a line of its own, also after a prompt
  // that nobody answered because another window came up.
  if (barOpen_ || (!atLineStart_ && !text.empty() && text[0] != '\n')) std::fputc('\n', out_);
  barOpen_ = false;
  if (!text.empty()) atLineStart_ = text.back() == '\n';
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void TerminalPresenter::LookAgain() {
  // Posts WM_NULL to the newest prompt, so the loop of the thread that owns it wakes and calls
  // Idle again. With no prompt, nothing is posted.
  if (!prompts_.empty()) WinPostMsg(prompts_.back(), WM_NULL, 0, 0);
}

// Runs on the reader thread. End of input becomes a flag, not a queued event.
void TerminalPresenter::Deliver(InputEvent event) {
  std::lock_guard<std::mutex> hold(lock_);
  if (event.kind == InputEventKind::End) ended_ = true;
  else events_.push_back(std::move(event));
  LookAgain();
}

// The heading is underlined with '=' up to the width, so "Licence" gets seven. Paragraphs are
// indented two spaces. A long text goes to the pager and its first screen is shown, and the
// choices follow only once it has been read.
void TerminalPresenter::Render(HWND window, Shown& shown) {
  const int width = Width();
  std::string text = "\n";
  const std::string heading = shown.view.heading.empty() ? std::string("Message") : shown.view.heading;
  for (const std::string& line : WrapText(heading, width, "")) text += line + "\n";
  text += std::string(std::min<size_t>(heading.size(), static_cast<size_t>(width)), '=') + "\n";
  for (const std::string& p : shown.view.paragraphs) {
    for (const std::string& line : WrapText(p, width, "  ")) text += line + "\n";
  }
  Say(text);
  if (!shown.view.longText.empty()) {
    shown.pager = WrapText(shown.view.longText, width, "  | ");
    PageOn(shown);
  } else {
    ShowChoices(shown);
  }
  (void)window;
}

void TerminalPresenter::PageOn(Shown& shown) {
  int columns, rows;
  TerminalSize(outFd_, &columns, &rows);
  // Three rows are kept for the prompt, but a screen is never under three lines: a 24-row terminal
  // gets 21 lines per screen.
  const size_t screen = static_cast<size_t>(std::max(3, rows - 3));
  const size_t n = std::min(screen, shown.pager.size());
  std::string text;
  for (size_t i = 0; i < n; ++i) text += shown.pager[i] + "\n";
  shown.pager.erase(shown.pager.begin(), shown.pager.begin() + static_cast<long>(n));
  if (!shown.pager.empty())
    text += "-- more (" + std::to_string(shown.pager.size()) +
            " lines): Enter = next screen, q = skip to the end --";
  Say(text);
  // After the last screen, a dialog shows its choices, while a viewer frame asks for Enter to
  // close.
  if (shown.pager.empty() && !shown.isFrame) ShowChoices(shown);
  if (shown.pager.empty() && shown.isFrame) Say("-- end: Enter closes the text --\n> ");
}

void TerminalPresenter::ShowChoices(const Shown& shown) {
  std::string text;
  for (const std::string& c : shown.view.choices) text += c + "\n";
  for (const std::string& line : WrapText(shown.view.keyLine, Width(), "")) text += line + "\n";
  if (!shown.view.isProgress) text += "> ";
  Say(text);
}

void TerminalPresenter::Opened(HWND) {}

void TerminalPresenter::Closed(HWND window) {
  std::lock_guard<std::mutex> hold(lock_);
  // Windows that were never rendered are ignored.
  if (!shown_.erase(window)) return;
  prompts_.erase(std::remove(prompts_.begin(), prompts_.end(), window), prompts_.end());
  progressPages_.erase(window);
  // What was behind the closed window gets the person's attention again.
  if (!prompts_.empty()) {
    // The window now on top is marked dirty, so its choices are printed again on its next Idle.
    if (auto it = shown_.find(prompts_.back()); it != shown_.end()) it->second.dirty = true;
    LookAgain();
  }
}

void TerminalPresenter::Changed(HWND window) {
  WindowInfo info;
  // Only controls of a page shown as progress count. The kText3 static sets the note, and a slider
  // change redraws the bar. Other controls are ignored.
  if (!QueryWindowInfo(window, &info) || !info.visible) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (!progressPages_.count(info.parent)) return;
  if (info.className == WC_STATIC && info.id == kText3) {
    barNote_ = info.text;
  } else if (info.className != WC_SLIDER) {
    return;
  }
  WindowInfo slider;
  if (!QueryWindowInfo(WinWindowFromID(info.parent, kProgressSlider), &slider)) return;
  const LONG range = slider.rangePels > 0 ? slider.rangePels : 1;
  // For example, rangePels 200 and armPosition 99 give done 100 and 50%. With 90 columns, barWidth
  // is 30 and 15 of it is filled.
  const LONG done = std::clamp<LONG>(slider.armPosition + 1, 0, range);
  const int percent = static_cast<int>(done * 100 / range);
  const int width = Width();
  const int barWidth = std::clamp(width / 3, 10, 40);
  const int filled = static_cast<int>(done * barWidth / range);
  std::string bar = "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "] " +
                    std::to_string(percent) + "%";
  if (outTerminal_) {
    std::string line = bar + (barNote_.empty() ? "" : "  " + barNote_);
    // Cut below the width so that the terminal never wraps the line and breaks the '\r' redraw. An
    // unchanged line is not written again.
    if (static_cast<int>(line.size()) >= width) line.resize(width - 1);
    if (line == lastBar_) return;
    lastBar_ = line;
    // '\r' redraws over the previous bar; '\n' first leaves a line that is only partly written.
    // \033[K erases what remains of a longer earlier line.
    std::fprintf(out_, "%s%s\033[K", atLineStart_ || barOpen_ ? "\r" : "\n", line.c_str());
    barOpen_ = true;
    atLineStart_ = true;
  } else {
    // Into a file or a pipe: a line per tenth, not a line per file.
    if (percent / 10 == lastPercentLine_) return;
    // percent / 10 changes at most ten times from 0 to 100, so at most eleven lines are written.
    // Idle resets it to -1 when a progress page first shows.
    lastPercentLine_ = percent / 10;
    std::fprintf(out_, "%s\n", bar.c_str());
  }
  std::fflush(out_);
}

bool TerminalPresenter::Idle(HWND active) {
  std::unique_lock<std::mutex> hold(lock_);
  // The first time a window is active, it is described outside the lock, because DescribeWindow
  // queries windows. It is then registered and rendered, and the answer player gets a turn with
  // the lock released. A true result means something was done.
  if (!shown_.count(active)) {
    hold.unlock();
    if (!Renderable(active)) return false;
    TerminalView view = DescribeWindow(active);
    WindowInfo info;
    QueryWindowInfo(active, &info);
    hold.lock();
    Shown& shown = shown_[active];
    shown.view = std::move(view);
    shown.isFrame = !info.isDialog && !info.isMessageBox;
    prompts_.push_back(active);
    if (shown.view.isProgress) {
      progressPages_.insert(active);
      lastBar_.clear();
      lastPercentLine_ = -1;
    }
    Render(active, shown);
    if (answers_) {
      hold.unlock();
      const PlayOutcome played = answers_->Act(active);
      hold.lock();
      if (played.result == PlayResult::Acted) {
        if (!played.said.empty()) Say(played.said + "   (from the answer file)\n");
        return true;
      }
      if (played.result == PlayResult::Unsettled)
        Say("(the answer file has no " + played.key + ": please answer)\n> ");
    }
  }
  auto it = shown_.find(active);
  if (it == shown_.end()) return false;
  // The window is described again and its choices reprinted, unless the pager is still running or
  // typed text is awaited.
  if (it->second.dirty) {
    it->second.dirty = false;
    hold.unlock();
    TerminalView view = DescribeWindow(active);
    hold.lock();
    it = shown_.find(active);
    if (it == shown_.end()) return false;
    it->second.view = std::move(view);
    if (it->second.pager.empty() && !it->second.typing) ShowChoices(it->second);
  }
  // Only the newest prompt takes input; an older window that becomes active does not consume
  // lines.
  if (prompts_.empty() || prompts_.back() != active) return false;
  if (events_.empty()) {
    // Once input has ended and the queue is empty, HandleEnd picks a way out.
    if (!ended_) return false;
    hold.unlock();
    return HandleEnd(active);
  }
  // Lines typed ahead while the run goes on belong to the questions after
  // it (a file of answers piped in); at a terminal they are stray keys.
  const Shown& current = it->second;
  const InputEvent& next = events_.front();
  if (current.view.isProgress && next.kind == InputEventKind::Line &&
      !current.view.keys.count(Lower(Trim(next.text)))) {
    // From a pipe, the line is left queued for the next question; at a terminal, it is dropped. A
    // line matching one of the progress page's keys is handled as usual.
    if (!input_->IsTerminal()) return false;
    events_.pop_front();
    return false;
  }
  InputEvent event = std::move(events_.front());
  events_.pop_front();
  hold.unlock();
  return Handle(active, event);
}

// The action is decided under lock_ and carried out after the lock is released. Afterwards the
// window is looked up again, since the action may have closed it.
bool TerminalPresenter::Handle(HWND window, const InputEvent& event) {
  TerminalAction action;
  std::string typed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = shown_.find(window);
    if (it == shown_.end()) return false;
    Shown& s = it->second;
    const std::string word = Lower(Trim(event.text));
    if (!s.pager.empty()) {
      // While paging, any input but Esc or q shows the next screen. Esc or q drops the rest.
      if (event.kind != InputEventKind::Escape && word != "q") {
        PageOn(s);
        return true;
      }
      s.pager.clear();
      if (!s.isFrame) {
        ShowChoices(s);
        return true;
      }
      action.kind = TerminalAction::Kind::Close;
    } else if (s.isFrame) {
      // A viewer window holds nothing but its text: once read, it closes.
      action.kind = TerminalAction::Kind::Close;
    } else if (s.typing) {
      s.typing = false;
      if (event.kind == InputEventKind::Escape || Trim(event.text).empty()) {
        Say("(unchanged)\n");
        ShowChoices(s);
        return true;
      }
      // This is the second half of a Type key: the line goes to the action stored under "t".
      action = s.view.keys["t"];
      typed = Trim(event.text);
    } else if (event.kind == InputEventKind::Escape) {
      if (!s.view.escapeButton) {
        Say("(Esc does nothing here)\n> ");
        return true;
      }
      action = {TerminalAction::Kind::Click, s.view.escapeButton, 0, "", ""};
    } else if (word.empty()) {
      if (!s.view.enterButton) {
        Say("(Enter does nothing here)\n> ");
        return true;
      }
      action = {TerminalAction::Kind::Click, s.view.enterButton, 0, "", ""};
    } else if (auto key = s.view.keys.find(word); key != s.view.keys.end()) {
      action = key->second;
      if (action.kind == TerminalAction::Kind::Type) {
        s.typing = true;
        // The prompt names only the label's last word, so a label ending in "path" asks for a "New
        // path".
        Say("New " + action.label.substr(action.label.find_last_of(' ') + 1) +
            " (Enter alone or Esc keeps it): ");
        return true;
      }
    } else {
      Say("\"" + Trim(event.text) + "\" is not a key here.\n" + s.view.keyLine + "\n> ");
      return true;
    }
  }
  bool done = false;
  switch (action.kind) {
    case TerminalAction::Kind::Click: done = ClickControl(action.control); break;
    case TerminalAction::Kind::Select: done = SelectItem(action.control, action.index); break;
    case TerminalAction::Kind::Open: done = OpenRecord(action.control, action.name.c_str()); break;
    case TerminalAction::Kind::Type: done = TypeText(action.control, typed.c_str()); break;
    case TerminalAction::Kind::Close: done = RequestClose(window); break;
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (auto it = shown_.find(window); it != shown_.end()) it->second.dirty = true;
  if (!done) Say("(that is not possible now)\n");
  return true;
}

// Picks the button a person leaving would press. For a message box, that is Yes on the delete
// question, and otherwise the first present of Cancel, No and OK. The question dialog gets Cancel.
// Other dialogs get Exit if it is enabled; on the last page, kDriveList is clicked if enabled and
// then Next. A viewer frame is closed. endHandled ends each window at most once.
bool TerminalPresenter::HandleEnd(HWND window) {
  WindowInfo info;
  if (!QueryWindowInfo(window, &info)) return false;
  HWND target = 0;
  if (info.isMessageBox) {
    WindowInfo text;
    QueryWindowInfo(WinWindowFromID(window, kMessageBoxTextId), &text);
    // The rollback question: a run nobody watches any more is cleaned up,
    // so the machine is left as it was rather than half installed.
    if (WinWindowFromID(window, MBID_YES) && text.text.rfind("Do you wish to delete", 0) == 0)
      target = WinWindowFromID(window, MBID_YES);
    for (ULONG id : {MBID_CANCEL, MBID_NO, MBID_OK})
      if (!target) target = WinWindowFromID(window, id);
  } else if (info.isDialog && info.templateId == kQuestionDialog) {
    target = WinWindowFromID(window, kCancelButton);
  } else if (info.isDialog) {
    HWND exit = WinWindowFromID(window, kExitButton);
    if (IsEnabled(exit)) {
      target = exit;
    } else if (info.templateId == kLastPageDialogId) {
      HWND later = WinWindowFromID(window, kDriveList);
      if (IsEnabled(later)) ClickControl(later);
      target = WinWindowFromID(window, kNextButton);
    }
  } else {
    std::lock_guard<std::mutex> hold(lock_);
    if (auto it = shown_.find(window); it != shown_.end()) {
      if (it->second.endHandled) return false;
      it->second.endHandled = true;
    }
    Say("\n(end of input)\n");
    return RequestClose(window);
  }
  // False when there is no button, or it cannot be pressed, so the window stays as it is.
  if (!target || !IsEnabled(target)) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = shown_.find(window);
    if (it == shown_.end() || it->second.endHandled) return false;
    it->second.endHandled = true;
    WindowInfo b;
    QueryWindowInfo(target, &b);
    Say("\n(end of input: " + b.text + ")\n");
  }
  return ClickControl(target);
}

bool TerminalWanted() {
  // A non-empty QUIVOX_UI decides alone, and only "text" selects the terminal. Otherwise the
  // terminal is used when there is no DISPLAY and no operator script, and stdin and stdout are
  // both terminals.
  const char* ui = std::getenv("QUIVOX_UI");
  if (ui && *ui) return std::string(ui) == "text";
  const char* display = std::getenv("DISPLAY");
  const char* op = std::getenv("QUIVOX_OPERATOR");
  return !(display && *display) && !(op && *op) && isatty(0) && isatty(1);
}

Presenter* MakeTerminalPresenter(std::unique_ptr<AnswerPlayer> answers) {
  // Reads descriptor 0 and writes stdout; the caller owns the presenter it gets back.
  return new TerminalPresenter(0, stdout, std::move(answers));
}
