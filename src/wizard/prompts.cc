// The overwrite question. It is modal for the extracting thread only; the
// wizard page keeps running beside it, so its "Exit Installation" button is
// taken away for the time of the question: leaving the wizard then would
// pull the run out from under a thread that is waiting for an answer.
#include "wizard/prompts.h"

#include <cstdarg>
#include <cstdio>

#include "payload/install_script.h"
#include "shared/state.h"
#include "wizard/resources/resource_ids.h"

char QuestionText[kQuestionSize];

static void EnablePageExit(BOOL enable) {
  WinEnableWindow(WinWindowFromID(CurrentPageWindow, kExitButton), enable);
}

MRESULT QuestionDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_INITDLG: {
      WinSetWindowText(window, InstallScript.WindowTitle.c_str());
      EnablePageExit(FALSE);
      WinSetDlgItemText(window, kQuestionText, QuestionText);
      SWP page{};
      WinQueryWindowPos(CurrentPageWindow, &page);
      WinSetWindowPos(window, HWND_TOP, page.x + 30, page.y + 30, 0, 0, SWP_MOVE | SWP_ZORDER);
      return FALSE;
    }
    case WM_COMMAND: {
      int answer;
      switch (SHORT1FROMMP(mp1)) {
        case kYesButton: answer = kAnswerYes; break;
        case kAllButton: answer = kAnswerAll; break;
        case kNoButton: answer = kAnswerNo; break;
        case kCancelButton: answer = kAnswerCancel; break;
        default: return 0;  // Escape and the like neither close nor answer
      }
      EnablePageExit(TRUE);
      if (answer == kAnswerCancel) {
        InstallState = RunState::Aborted;
        AbortReason = 2;
      }
      WinDismissDlg(window, static_cast<ULONG>(answer));
      return 0;
    }
    default:
      return WinDefDlgProc(window, message, mp1, mp2);
  }
}

int AskOverwrite(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(QuestionText, sizeof QuestionText, format, args);
  va_end(args);
  return static_cast<int>(
      WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, QuestionDialogProc, 0, kQuestionDialog, nullptr));
}

int AskOverwriteText(const char* text) { return AskOverwrite("%s", text); }
