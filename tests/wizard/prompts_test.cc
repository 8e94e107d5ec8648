/*
 * Tests AskOverwrite's question box and ShowMessage against a live page window. The fixture resets
 * the install script, and OpenPage loads a page dialog at 200,100 and records it as
 * CurrentPageWindow. The prompts place their box from that window and disable its Exit button
 * while a question is up. Presenter idle hooks play the user, checking the box and then clicking,
 * pressing keys or requesting close. The last test asks from a second thread while the page runs
 * its own modal loop, and pings the page to show it still answers.
 */
#include <atomic>
#include <string>

#include "support/test_presenter.h"
#include "payload/install_script.h"
#include "shared/messages.h"
#include "wizard/prompts.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

namespace {
class PromptTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ResetInstallScript();
    InstallScript.WindowTitle = "Kelvaro ZOVA Graphics Installation";
    InstallScript.FieldCount = 14;
  }
  HWND OpenPage(int page) {
    HWND w = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kFirstPageDialogId + page, nullptr);
    // The page sits at 200,100, and the question box is expected 30 pels right and up, at 230,130.
    WinSetWindowPos(w, HWND_TOP, 200, 100, 0, 0, SWP_MOVE | SWP_SHOW);
    CurrentPageWindow = w;
    return w;
  }
  HWND PageExit() { return WinWindowFromID(CurrentPageWindow, kExitButton); }
};

TEST_F(PromptTest, AnswersAndTheirSideEffects) {
  // Yes, All and No leave the run going with no abort reason, while Cancel sets both InstallState
  // and AbortReason to 2. exitEnabledBefore varies to show that Exit is off during the question
  // and back on afterwards either way.
  struct Case {
    ULONG button;
    int answer;
    int state, reason;  // InstallState and AbortReason afterwards, from 1 and 0
    bool exitEnabledBefore;
  } cases[] = {{kYesButton, kAnswerYes, 1, 0, true},    {kAllButton, kAnswerAll, 1, 0, false},
               {kNoButton, kAnswerNo, 1, 0, true},      {kCancelButton, kAnswerCancel, 2, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    OpenPage(10);
    InstallState = RunState::Running;
    AbortReason = 0;
    WinEnableWindow(PageExit(), c.exitEnabledBefore);
    bool seen = false;
    presenter.idle = [&](HWND box) {
      WindowInfo info = Info(box);
      EXPECT_EQ(info.templateId, kQuestionDialog);
      EXPECT_EQ(info.text, InstallScript.WindowTitle);
      EXPECT_EQ(Info(WinWindowFromID(box, kQuestionText)).text, "Overwrite C:\\ZOVA\\X.DLL (2 of 3)?");
      EXPECT_FALSE(WinIsWindowEnabled(PageExit()));
      EXPECT_EQ(info.x, 230);
      EXPECT_EQ(info.y, 130);
      EXPECT_EQ(info.cx, DialogUnitsToPelsX(178));
      seen = true;
      return ClickControl(WinWindowFromID(box, c.button));
    };
    // The question is formatted printf-style from the pattern and its arguments.
    EXPECT_EQ(AskOverwrite("Overwrite %s (%d of %d)?", "C:\\ZOVA\\X.DLL", 2, 3), c.answer);
    EXPECT_TRUE(seen);
    EXPECT_EQ(static_cast<int>(InstallState), c.state);
    EXPECT_EQ(AbortReason, c.reason);
    EXPECT_TRUE(WinIsWindowEnabled(PageExit()));
    WinDestroyWindow(CurrentPageWindow);
  }
}

// Escape and a close request give no answer; the box stays up until Enter gives the default Yes on
// the third turn.
TEST_F(PromptTest, EnterAnswersYesAndEscapeOrCloseAnswerNothing) {
  OpenPage(10);
  int turns = 0;
  presenter.idle = [&](HWND box) {
    switch (++turns) {
      case 1: return PressEscape(box);
      case 2: return RequestClose(box);
      default:
        EXPECT_TRUE(WinIsWindowVisible(box));  // still waiting for an answer
        return PressEnter(box);
    }
  };
  EXPECT_EQ(AskOverwrite("Replace it?"), kAnswerYes);
  EXPECT_EQ(turns, 3);
}

TEST_F(PromptTest, LongQuestionsAreCutToTheBuffer) {
  OpenPage(10);
  std::string shown;
  presenter.idle = [&](HWND box) {
    shown = Info(WinWindowFromID(box, kQuestionText)).text;
    return PressEnter(box);
  };
  std::string name(3000, 'n');
  EXPECT_EQ(AskOverwrite("Overwrite %s?", name.c_str()), kAnswerYes);
  // A 3000-character name is cut to the question buffer, with one place kept for the terminator.
  EXPECT_EQ(shown.size(), kQuestionSize - 1);
}

// The worker of an installation run: a message box, then the question,
// then it leaves the page.
struct RunWorker {
  // Stays -1 until the worker stores the answer.
  int answer = -1;
  bool exitEnabledAfter = false;
};
void Worker(void* raw) {
  auto* out = static_cast<RunWorker*>(raw);
  // The worker needs its own message queue to show boxes on its thread.
  HMQ hmq = WinCreateMsgQueue(WinInitialize(0), 0);
  ShowMessage("Disk %d of %d", 1, 2);
  out->answer = AskOverwrite("Overwrite %s?", "GRAPHICS.BPD");
  out->exitEnabledAfter = WinIsWindowEnabled(WinWindowFromID(CurrentPageWindow, kExitButton));
  // Posted rather than sent, so the page's own thread handles Exit and ends its dialog loop.
  WinPostMsg(CurrentPageWindow, WM_COMMAND, kExitButton, 0);
  WinDestroyMsgQueue(hmq);
}

// A private message the page answers with 99 itself; the worker thread uses it to prove the page
// keeps dispatching.
constexpr ULONG UM_PING = WM_USER + 9;
MRESULT PageProc(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_PING) return 99;
  // The page without its own run: the worker below plays the run.
  if (msg == WM_INITDLG) {
    CurrentPageWindow = w;
    return FALSE;
  }
  return WizardDialogProc(w, msg, mp1, mp2);
}

TEST_F(PromptTest, WorkerAsksWhileThePageStaysResponsive) {
  InstallScript.PictureWidth = 100;
  InstallScript.PictureHeight = 275;
  WizardPage = PageId::Installing;
  RunWorker out;
  int worker = -1;
  std::atomic<int> boxes{0}, questions{0};
  // The hook runs on both threads. On the main thread, the idle page starts the worker once, with
  // a 32768-byte stack; every other call comes from the worker's boxes. The counters are atomic
  // because they are bumped on the worker thread.
  presenter.idle = [&](HWND active) {
    WindowInfo info = Info(active);
    if (info.templateId == 340) {  // the page, on the main thread
      if (worker < 0) worker = BeginThread(Worker, &out, 32768);
      return false;
    }
    // Worker thread: the page must answer while the worker's box is up.
    EXPECT_EQ(WinSendMsg(CurrentPageWindow, UM_PING, 0, 0), 99);
    if (info.isMessageBox) {
      ++boxes;
      EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(CurrentPageWindow, kExitButton)));
      EXPECT_EQ(Info(WinWindowFromID(active, kMessageBoxTextId)).text, "Disk 1 of 2");
      EXPECT_EQ(info.text, InstallScript.WindowTitle);
      return ClickControl(WinWindowFromID(active, MBID_OK));
    }
    ++questions;
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(CurrentPageWindow, kExitButton)));
    return ClickControl(WinWindowFromID(active, kAllButton));
  };
  // WinDlgBox returns 1 after the worker's posted Exit closes the page, and only then is the
  // worker waited on.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, PageProc, 0, 340, nullptr), 1u);
  ASSERT_GT(worker, 0);
  WaitThread(worker);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(out.answer, kAnswerAll);
  EXPECT_TRUE(out.exitEnabledAfter);
}
}  // namespace
