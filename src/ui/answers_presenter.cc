// A window the answers cannot settle ends the run at once, naming the key
// that would settle it: waiting for a person who is not there would hang
// the machine's unattended job instead.
#include "ui/answers_presenter.h"

#include <cstdio>
#include <cstdlib>

#include "os2/pm/model.h"
#include "ui/run_log.h"
#include "wizard/resources/resource_ids.h"

std::string& DeferredUnsettled() {
  static std::string line;
  return line;
}

AnswersPresenter::AnswersPresenter(std::unique_ptr<AnswerPlayer> player)
    : printer_(OperatorScript{}, stdout), player_(std::move(player)) {}

static std::string Describe(HWND window) {
  WindowInfo info;
  QueryWindowInfo(window, &info);
  if (info.isMessageBox) {
    WindowInfo text;
    QueryWindowInfo(WinWindowFromID(window, kMessageBoxTextId), &text);
    return "message box \"" + text.text + "\"";
  }
  if (info.isDialog) return "dialog " + std::to_string(info.templateId) + " \"" + DialogHeading(window) + "\"";
  return "window \"" + info.text + "\"";
}

bool AnswersPresenter::Idle(HWND active) {
  const PlayOutcome out = player_->Act(active);
  switch (out.result) {
    case PlayResult::Acted:
      if (!out.said.empty()) {
        std::printf("> %s\n", out.said.c_str());
        std::fflush(stdout);
      }
      return true;
    case PlayResult::Waiting:
      return false;
    case PlayResult::NotMine: {
      WindowInfo info;
      if (!QueryWindowInfo(active, &info) || (!info.isDialog && !info.isMessageBox)) return false;
      const std::string line = player_->answers().file + ": no answer settles " + Describe(active);
      std::fprintf(stderr, "quivox: %s\n", line.c_str());
      RunLogLine("stopped: " + line);
      RunLogEnd(kUnsettledExitCode);
      std::fflush(nullptr);
      std::_Exit(kUnsettledExitCode);
    }
    case PlayResult::Unsettled: {
      // During the run a stop now would leave the machine half installed:
      // the run is cancelled and cleaned up first, and the run ends with the
      // same exit code and line once the wizard is through.
      const bool duringRun = out.key == "overwrite-newer" || out.key == "delete-on-abort";
      std::string values;
      for (const AnswerKeyInfo& k : AnswerKeys())
        if (out.key == k.key) {
          for (const char* v : k.values) values += std::string(values.empty() ? "" : "|") + v;
          if (values.empty()) values = "D:\\APPS\\ZOVA";
          if (out.key == "overwrite-newer") values = "yes|no|all|cancel";
        }
      const std::string line = player_->answers().file + ": nothing settles " + Describe(active) +
                               ": add \"" + out.key + " = " + values + "\" to [wizard]";
      if (duringRun) {
        DeferredUnsettled() = line;
        std::printf("> (%s)\n", line.c_str());
        std::fflush(stdout);
        WindowInfo info;
        QueryWindowInfo(active, &info);
        ClickControl(WinWindowFromID(active, info.isMessageBox ? MBID_YES : kCancelButton));
        return true;
      }
      std::fprintf(stderr, "quivox: %s\n", line.c_str());
      RunLogLine("stopped: " + line);
      RunLogEnd(kUnsettledExitCode);
      std::fflush(nullptr);
      std::_Exit(kUnsettledExitCode);
    }
  }
  return false;
}
