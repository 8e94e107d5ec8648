// Headless presentation and the operator.
//
// The operator acts on a thread only when that thread has no message left to
// handle, and only on the thread's top modal window, exactly where a person
// could act. Anything it cannot do ends the run with a line saying what, so
// an unattended installation fails loudly instead of hanging.
#include "ui/headless.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os2/bounded_read.h"
#include "os2/pm/model.h"

// terminal_ chooses between redrawing the progress bar in place and printing each bar on its own
// line.
HeadlessPresenter::HeadlessPresenter(OperatorScript script, std::FILE* out)
    : script_(std::move(script)), out_(out), terminal_(out && isatty(fileno(out))) {
  // The default handler prints the line under lock_, repeats it on stderr, flushes every stream
  // and ends the process with status 125.
  onUnanswered = [this](const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      Print(line);
    }
    std::fprintf(stderr, "quivox: %s\n", line.c_str());
    std::fflush(nullptr);
    std::_Exit(125);
  };
}

// Callers hold lock_. A bar drawn in place has no newline yet, so one is written first and the
// line starts on a fresh row.
void HeadlessPresenter::Print(const std::string& line) {
  if (!out_) return;
  if (barOpen_) std::fputc('\n', out_);
  barOpen_ = false;
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

// Among visible, non-empty SS_TEXT statics the one whose top edge, y + cy, lies highest wins,
// since y counts up; statics topping at 18 and 58 give the second. Ties keep the earlier child,
// and none gives an empty heading.
std::string DialogHeading(HWND dialog) {
  std::string heading;
  LONG top = -1;
  for (HWND h : ChildWindows(dialog)) {
    WindowInfo info;
    if (!QueryWindowInfo(h, &info) || !info.visible || info.className != WC_STATIC ||
        (info.style & SS_PRIMARYSTYLES) != SS_TEXT || info.text.empty())
      continue;
    if (info.y + info.cy > top) top = info.y + info.cy, heading = info.text;
  }
  return heading;
}

void HeadlessPresenter::Opened(HWND window) {
  WindowInfo info;
  // The window is read outside the lock; only the printing is serialized.
  if (!QueryWindowInfo(window, &info)) return;
  std::string line;
  if (info.isMessageBox) {
    WindowInfo text;
    QueryWindowInfo(WinWindowFromID(window, kMessageBoxTextId), &text);
    line = "message \"" + info.text + "\": " + text.text;
  } else if (info.isDialog) {
    line = "dialog " + std::to_string(info.templateId) + " \"" + info.text + "\": " +
           DialogHeading(window);
  } else {
    line = "window " + std::to_string(info.id) + " \"" + info.text + "\"";
  }
  std::lock_guard<std::mutex> lock(lock_);
  Print(line);
}

void HeadlessPresenter::Closed(HWND window) {
  std::lock_guard<std::mutex> lock(lock_);
  // Only this showing's state goes; rulesUsed_ keeps counting for the id.
  instances_.erase(window);
}

void HeadlessPresenter::Changed(HWND window) {
  WindowInfo info;
  // Only a visible slider produces a progress line; every other change prints nothing.
  if (!QueryWindowInfo(window, &info) || info.className != WC_SLIDER || !info.visible) return;
  // The arm at -1 rests before the first pel: nothing done yet.
  LONG range = info.rangePels > 0 ? info.rangePels : 1;
  LONG done = std::clamp<LONG>(info.armPosition + 1, 0, range);
  // With a range of 200 and the arm at 99, done is 100: 50 percent and 20 of the 40 cells filled.
  int percent = static_cast<int>(done * 100 / range);
  constexpr int kWidth = 40;
  int filled = static_cast<int>(done * kWidth / range);
  std::string bar = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                    std::to_string(percent) + "%";
  std::lock_guard<std::mutex> lock(lock_);
  // A bar identical to the last one is not written again, so output appears only when the visible
  // bar changes.
  if (!out_ || bar == lastBar_) return;
  lastBar_ = bar;
  if (terminal_) {
    // The carriage return redraws over the previous bar; barOpen_ tells Print to end that row
    // first.
    std::fprintf(out_, "\r%s", bar.c_str());
    barOpen_ = true;
  } else {
    std::fprintf(out_, "%s\n", bar.c_str());
  }
  std::fflush(out_);
}

void HeadlessPresenter::Unanswered(HWND window, const std::string& line) {
  onUnanswered(line);
  // Reached only when onUnanswered returns; the default handler never does.
  WinDismissDlg(window, DID_ERROR);
}

std::string WindowName(HWND window) {
  WindowInfo info;
  QueryWindowInfo(window, &info);
  // Message boxes are named by their text, dialogs by template id and heading, other windows by id
  // and title.
  if (info.isMessageBox) {
    WindowInfo text;
    QueryWindowInfo(WinWindowFromID(window, kMessageBoxTextId), &text);
    return "message box \"" + text.text + "\"";
  }
  if (info.isDialog)
    return "dialog " + std::to_string(info.templateId) + " \"" + DialogHeading(window) + "\"";
  return "window " + std::to_string(info.id) + " \"" + info.text + "\"";
}

bool HeadlessPresenter::Idle(HWND active) {
  WindowInfo info;
  // Only the thread's active window is acted on, and only while it is visible.
  if (!QueryWindowInfo(active, &info) || !info.visible) return false;
  return info.isMessageBox ? AnswerMessageBox(active) : ActOnWindow(active);
}

bool HeadlessPresenter::AnswerMessageBox(HWND box) {
  WindowInfo text;
  QueryWindowInfo(WinWindowFromID(box, kMessageBoxTextId), &text);
  // The first matching message rule in script order wins.
  for (const OperatorRule& rule : script_.rules) {
    if (!rule.isMessage || !GlobMatch(rule.glob, text.text)) continue;
    HWND button = WinWindowFromID(box, rule.answer);
    if (!button) {
      Unanswered(box, WindowName(box) + " has no button for the answer of operator line " +
                          std::to_string(rule.line));
      return true;
    }
    WindowInfo b;
    QueryWindowInfo(button, &b);
    {
      std::lock_guard<std::mutex> lock(lock_);
      Print("> " + b.text);
    }
    ClickControl(button);
    return true;
  }
  HWND ok = WinWindowFromID(box, MBID_OK);
  // Without a rule, a box whose sole answer is OK is acknowledged, but only when acknowledgeLoneOk
  // is set, which MakeHeadlessPresenterFromEnvironment does only when no script is given.
  if (acknowledgeLoneOk && ok && !WinWindowFromID(box, MBID_CANCEL) &&
      !WinWindowFromID(box, MBID_YES) && !WinWindowFromID(box, MBID_NO)) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      Print("> OK");
    }
    ClickControl(ok);
    return true;
  }
  Unanswered(box, "no operator rule answers " + WindowName(box));
  return true;
}

bool HeadlessPresenter::ActOnWindow(HWND window) {
  WindowInfo info;
  QueryWindowInfo(window, &info);
  ULONG id = info.isDialog ? info.templateId : info.id;
  std::vector<const OperatorRule*> rules;
  for (const OperatorRule& rule : script_.rules)
    if (!rule.isMessage && rule.dialogId == id) rules.push_back(&rule);
  const OperatorRule* rule = nullptr;
  {
    std::lock_guard<std::mutex> lock(lock_);
    Instance& instance = instances_[window];
    if (instance.waiting) return false;
    size_t& used = rulesUsed_[id];
    if (used < rules.size()) {
      rule = rules[used++];
    } else if (!rules.empty() && !instance.acted) {
      rule = rules.back();  // the last rule repeats for each new showing
    }
    instance.acted = true;
  }
  if (!rule) {
    // A frame without rules is simply left open, as a person may leave it.
    if (!info.isDialog) return false;
    Unanswered(window, (rules.empty() ? "no operator rule answers " : "no operator rule left for ") +
                           WindowName(window));
    return true;
  }
  for (const OperatorStep& step : rule->steps) {
    if (step.action == OperatorAction::Wait) {
      std::lock_guard<std::mutex> lock(lock_);
      instances_[window].waiting = true;
      return &step != &rule->steps.front();  // acted when steps came before it
    }
    {
      std::lock_guard<std::mutex> lock(lock_);
      Print("> " + DescribeStep(step));
    }
    std::string why;
    // The first failing step ends the run and names the script line, the step and the window.
    if (!Apply(window, step, &why)) {
      Unanswered(window, "operator line " + std::to_string(rule->line) + ": " +
                             DescribeStep(step) + " on " + WindowName(window) + ": " + why);
      return true;
    }
  }
  return true;
}

bool OperatorCanReach(HWND control, WindowInfo* info, std::string* why) {
  if (!control || !QueryWindowInfo(control, info)) {
    *why = "no such control";
    return false;
  }
  // Hidden is reported before disabled.
  if (!info->visible || !info->enabled) {
    *why = info->visible ? "the control is disabled" : "the control is hidden";
    return false;
  }
  return true;
}

bool HeadlessPresenter::Apply(HWND window, const OperatorStep& step, std::string* why) {
  if (step.action == OperatorAction::Close) return RequestClose(window);
  HWND control = WinWindowFromID(window, step.id);
  WindowInfo info;
  if (!OperatorCanReach(control, &info, why)) return false;
  bool isButton = info.className == WC_BUTTON;
  ULONG kind = info.style & BS_PRIMARYSTYLES;
  bool checkable = isButton && kind != BS_PUSHBUTTON;
  switch (step.action) {
    case OperatorAction::Click:
      if (!isButton) break;
      return ClickControl(control);
    case OperatorAction::Check:
    case OperatorAction::Uncheck: {
      if (!checkable) break;
      int want = step.action == OperatorAction::Check;
      if (info.checked == want) return true;
      if (!want && kind == BS_AUTORADIOBUTTON) {
        *why = "a radio button is unchecked by choosing another";
        return false;
      }
      return ClickControl(control);
    }
    case OperatorAction::Text:
      // When TypeText refuses, the step ends with the generic "does not take this action".
      if (TypeText(control, step.argument.c_str())) return true;
      break;
    case OperatorAction::Select:
      if (SelectItem(control, step.index)) return true;
      *why = "no item " + std::to_string(step.index);
      return false;
    case OperatorAction::Open:
      if (OpenRecord(control, step.argument.c_str())) return true;
      *why = "no record named " + step.argument;
      return false;
    default:
      break;
  }
  *why = "the control does not take this action";
  return false;
}

Presenter* MakeHeadlessPresenterFromEnvironment() {
  OperatorScript script;
  const char* path = std::getenv("QUIVOX_OPERATOR");
  if (path && *path) {
    // A script is a page of rules: a folder, or a source that never ends,
    // is refused by name instead of being played as an empty script.
    constexpr size_t kLargestScript = 1 << 20;
    std::string text, error, reason;
    const BoundedRead read = ReadBoundedFile(path, kLargestScript, text, reason);
    if (read != BoundedRead::kRead)
      error = BoundedReadMessage(read, reason, kLargestScript);
    else if (!ParseOperatorScript(text, &script, &error))
      error = "line " + error;
    if (!error.empty()) {
      std::fprintf(stderr, "quivox: operator script %s: %s\n", path, error.c_str());
      std::fflush(nullptr);
      std::_Exit(125);
    }
  }
  auto* presenter = new HeadlessPresenter(std::move(script), stdout);
  // An unscripted run acknowledges lone-OK boxes; a scripted run must answer every box by a rule.
  presenter->acknowledgeLoneOk = !(path && *path);
  return presenter;
}
