// Lines are written and flushed one at a time, each whole, so the log of a
// run that is killed halfway still reads up to its last step. Installation
// records are copied from the installation log rather than observed a second
// time: it is the record the engine already keeps of files and CONFIG.SYS.
#include "ui/run_log.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "os2/files.h"
#include "wizard/resources/resource_ids.h"

namespace {
// Guards the file and the state below. Write takes no lock itself; every caller holds this one.
std::mutex lock;
std::FILE* file = nullptr;
std::string installLog;
// -1 means no mark was set, and RunLogEnd then copies nothing.
long installLogStart = -1;
// Set once by RunLogEnd, so AtExit adds its note only to a run that never reported its exit code.
bool ended = false;

// UTC time, with milliseconds taken from tv_usec / 1000.
std::string Stamp() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct tm tm;
  gmtime_r(&now.tv_sec, &tm);
  char s[64];
  std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(now.tv_usec / 1000));
  return s;
}

// A no-op until a log is open. Each line is flushed at once, so a killed run keeps everything up
// to its last line.
void Write(const std::string& line) {
  if (!file) return;
  std::fprintf(file, "%s %s\n", Stamp().c_str(), line.c_str());
  std::fflush(file);
}

// Runs at normal process exit through std::atexit.
void AtExit() {
  std::lock_guard<std::mutex> hold(lock);
  if (file && !ended) Write("the program ended early (see the messages above)");
}

std::string Dialog(const WindowInfo& info) {
  if (info.isMessageBox) return "message box";
  if (info.isDialog) return "page " + std::to_string(info.templateId);
  return "window";
}
}  // namespace

bool OpenRunLog(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> hold(lock);
  // Opened for appending, so the lines of successive runs accumulate in one file.
  file = std::fopen(path.c_str(), "a");
  if (!file) {
    *error = path + ": cannot be opened for writing";
    return false;
  }
  std::atexit(AtExit);
  Write("quivox run log started");
  return true;
}

bool RunLogOpen() { return file != nullptr; }

void RunLogLine(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock);
  Write(line);
}

// Not locked; it only reads windows. A dialog's heading is the last visible static with id
// kHeading. Failing that, it is the first visible plain-text static that has text, and the heading
// may still end up empty.
std::string DescribeForLog(HWND window) {
  WindowInfo info;
  if (!QueryWindowInfo(window, &info)) return "a closed window";
  if (info.isMessageBox) {
    WindowInfo text;
    QueryWindowInfo(WinWindowFromID(window, kMessageBoxTextId), &text);
    return "message box \"" + text.text + "\"";
  }
  if (info.isDialog) {
    std::string heading;
    for (HWND h : ChildWindows(window)) {
      WindowInfo c;
      if (QueryWindowInfo(h, &c) && c.visible && c.className == WC_STATIC && c.id == kHeading) heading = c.text;
    }
    if (heading.empty()) {
      for (HWND h : ChildWindows(window)) {
        WindowInfo c;
        if (QueryWindowInfo(h, &c) && c.visible && c.className == WC_STATIC &&
            (c.style & SS_PRIMARYSTYLES) == SS_TEXT && !c.text.empty()) {
          heading = c.text;
          break;
        }
      }
    }
    return "page " + std::to_string(info.templateId) + " \"" + heading + "\"";
  }
  return "window \"" + info.text + "\"";
}

void RunLogWindow(HWND window) {
  if (!file) return;
  RunLogLine("shown: " + DescribeForLog(window));
}

void RunLogInput(InputKind kind, HWND window, const char* text, LONG index) {
  if (!file) return;
  WindowInfo info, parent;
  QueryWindowInfo(window, &info);
  QueryWindowInfo(info.parent, &parent);
  std::string line;
  // Click, Type, Select and Open name the dialog that holds the control, while Enter, Esc and
  // Close name the window itself. A Select index out of range is logged as an empty choice.
  switch (kind) {
    case InputKind::Click: line = "clicked \"" + info.text + "\" on " + Dialog(parent); break;
    case InputKind::Type:
      line = "typed \"" + std::string(text ? text : "") + "\" into field " + std::to_string(info.id) +
             " on " + Dialog(parent);
      break;
    case InputKind::Select:
      line = "chose \"" + (index >= 0 && index < static_cast<LONG>(info.items.size()) ? info.items[index] : "") +
             "\" in list " + std::to_string(info.id) + " on " + Dialog(parent);
      break;
    case InputKind::Open: line = "opened folder \"" + std::string(text ? text : "") + "\" on " + Dialog(parent); break;
    case InputKind::Enter: line = "pressed Enter on " + Dialog(info); break;
    case InputKind::Escape: line = "pressed Esc on " + Dialog(info); break;
    case InputKind::Close: line = "closed " + Dialog(info); break;
  }
  RunLogLine("answer: " + line);
}

void RunLogMarkInstallLog(const char* os2Path) {
  std::lock_guard<std::mutex> hold(lock);
  if (!file) return;
  installLog = os2Path;
  // If the installation log does not exist yet, the mark stays 0, so everything it holds by the
  // end is copied.
  installLogStart = 0;
  if (std::FILE* f = Os2Fopen(os2Path, "rb")) {
    std::fseek(f, 0, SEEK_END);
    installLogStart = std::ftell(f);
    std::fclose(f);
  }
}

void RunLogEnd(int exitCode) {
  std::lock_guard<std::mutex> hold(lock);
  if (!file || ended) return;
  ended = true;
  // Copies only what was appended after the mark. A trailing '\r' is dropped and blank lines are
  // skipped. Each line is cut to 1024 characters; buffer is used only for its size.
  if (installLogStart >= 0) {
    if (std::FILE* f = Os2Fopen(installLog.c_str(), "rb")) {
      std::fseek(f, installLogStart, SEEK_SET);
      char buffer[1024];
      std::string line;
      int c;
      while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (!line.empty()) Write("installation log: " + line);
          line.clear();
        } else if (line.size() < sizeof buffer) {
          line += static_cast<char>(c);
        }
      }
      std::fclose(f);
    }
  }
  Write("exit code " + std::to_string(exitCode));
}
