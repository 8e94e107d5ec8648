// The release notes viewer beside the wizard, and page 2 waiting for the
// update check.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "support/test_presenter.h"
#include "os2/files.h"
#include "os2/pm/model.h"
#include "os2/pm/threads.h"
#include "shared/state.h"
#include "update/update.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/text_viewer.h"
#include "wizard/wizard.h"
#include "wizard_fixture.h"

namespace {

// Fixture for the viewer tests. It sets a PCI list with one device and a callback presenter, so
// each test's idle lambda drives whichever window is active. It also creates the test thread's
// message queue before any dialog runs.
class ViewerTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // The device id in this list also appears in the driver.tab row that MakePayload packs into
    // package 0.
    UsePci("00:02.0 1002:4754 03.00 0003\n");
    SetPresenter(&presenter_);
    WinCreateMsgQueue(WinInitialize(0), 0);
  }
  CallbackPresenter presenter_;
};

// Scans the direct children from ChildWindows in order and returns the first whose class name
// matches, or 0 when none does.
HWND ChildOfClass(HWND parent, const char* cls) {
  for (HWND h : ChildWindows(parent))
    if (Info(h).className == cls) return h;
  return 0;
}

// The idle callback sees whichever window is active. On the welcome dialog it clicks View until
// two viewers have closed, then dismisses the dialog with 1. On a viewer it checks state and
// layout, stores the text and closes it.
TEST_F(ViewerTest, NotesShownReadOnlyAndTheButtonsComeBack) {
  // Atomic because viewers bump it on their own threads while the dialog branch reads it on the
  // main thread.
  std::atomic<int> shown{0};
  std::atomic<bool> pageChecked{false};
  int firstViewer = 0;  // main thread only
  std::mutex lock;
  // One slot per showing, indexed by the value of shown before its increment. The slots are
  // written on viewer threads and read on the main thread, hence the lock.
  std::string seen[2];
  presenter_.idle = [&](HWND active) {
    WindowInfo info = Info(active);
    if (info.isDialog) {  // the welcome page, on the main thread
      HWND view = WinWindowFromID(active, kViewButton);
      HWND next = WinWindowFromID(active, kNextButton);
      // Dismissing with 1 makes WinDlgBox return 1, which is checked below.
      if (shown == 2) return WinDismissDlg(active, 1) != 0;
      // This runs on the first return to the dialog after one viewer closed: View and Next must be
      // enabled again. ViewerThreadId is saved now because the next click starts a new viewer
      // thread and overwrites it, and both threads must be waited for.
      if (shown == 1 && !pageChecked) {
        pageChecked = true;
        firstViewer = ViewerThreadId;
        EXPECT_TRUE(WinIsWindowEnabled(view));
        EXPECT_TRUE(WinIsWindowEnabled(next));
      }
      // Any other pass on the dialog clicks View, which opens a viewer.
      return ClickControl(view);
    }
    // The viewer, on its own thread.
    EXPECT_EQ(info.text, "readme.txt");
    EXPECT_TRUE(info.style & WS_MAXIMIZED);
    HWND edit = WinWindowFromID(active, kViewerEditId);
    EXPECT_FALSE(Exists("C:\\readme.txt")) << "deleted once loaded";
    // active is the viewer here, so the page's buttons are reached through CurrentPageWindow. Both
    // stay disabled while a viewer is open.
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(CurrentPageWindow, kViewButton)));
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(CurrentPageWindow, kNextButton)));
    EXPECT_TRUE(WinSendMsg(edit, MLM_QUERYREADONLY, 0, 0));
    EXPECT_EQ(Info(edit).font, "9.Warpsans");
    // Resized, the text still covers the client area.
    WinSetWindowPos(active, 0, 10, 10, 500, 300, SWP_MOVE | SWP_SIZE);
    WindowInfo client = Info(WinWindowFromID(active, FID_CLIENT));
    WindowInfo text = Info(edit);
    EXPECT_EQ(text.x, WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER));
    EXPECT_EQ(text.y, WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER));
    EXPECT_EQ(text.cx, client.cx);
    EXPECT_EQ(text.cy, client.cy);
    {
      std::lock_guard<std::mutex> hold(lock);
      // shown is read before the increment, so the first viewer fills seen[0] and the second
      // seen[1]. Because the increment follows the store, the dialog's shown == 2 branch only
      // fires once both texts are stored.
      seen[shown] = text.text;
    }
    ++shown;
    return RequestClose(active);
  };
  WizardPage = PageId::Welcome;
  // WizardPage is Welcome, and 330 is the welcome page's dialog id, as the walk test's transcript
  // shows.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, 330, nullptr), 1u);
  // Both viewer threads are joined: firstViewer holds the first and ViewerThreadId the last
  // started. An id of 0 or less means none was recorded.
  for (int thread : {firstViewer, ViewerThreadId})
    if (thread > 0) WaitThread(thread);
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(pageChecked);
  std::lock_guard<std::mutex> hold(lock);
  // Each showing must equal the full 300-line readme_. The file was deleted after the first load,
  // so the second showing must have fetched it again.
  EXPECT_EQ(seen[0], readme_) << "complete and in order, fetched again for every showing";
  EXPECT_EQ(seen[1], readme_);
}

// With an empty readme the viewer still opens, showing empty text. After that single showing, Next
// on the page must be enabled before the dialog is dismissed with 1.
TEST_F(ViewerTest, MissingNotesGiveAnEmptyWindow) {
  readme_.clear();
  // SetUp already built the payload with the long readme, so it is rebuilt here with the empty
  // one.
  MakePayload();
  std::atomic<int> shown{0};
  presenter_.idle = [&](HWND active) {
    WindowInfo info = Info(active);
    if (info.isDialog) {
      if (shown == 1) {
        EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(active, kNextButton)));
        return WinDismissDlg(active, 1) != 0;
      }
      return ClickControl(WinWindowFromID(active, kViewButton));
    }
    // The edit is found by its WC_MLE class rather than by a control id.
    EXPECT_EQ(Info(ChildOfClass(active, WC_MLE)).text, "");
    ++shown;
    return RequestClose(active);
  };
  WizardPage = PageId::Welcome;
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, 330, nullptr), 1u);
  if (ViewerThreadId > 0) WaitThread(ViewerThreadId);
  EXPECT_EQ(shown, 1);
}

// The update server as the check sees it.
const char* ServerFile = nullptr;
// Stands in for the FTP fetch. Only a request for the update INI while ServerFile is set succeeds:
// it writes ServerFile's text to the local path and returns 0. Anything else returns 1, so a null
// ServerFile makes the server look unreachable.
int FakeFtpGet(const char*, const char*, const char*, const char*, const char* local,
               const char* remote, const char*, int) {
  if (!ServerFile || std::strcmp(remote, "/update/doroz2.ini") != 0) return 1;
  std::FILE* f = Os2Fopen(local, "wb");
  if (!f) return 1;
  std::fputs(ServerFile, f);
  std::fclose(f);
  return 0;
}

using UpdatePageTest = WizardTest;

// Three servers are tried: one offering 7.1.0, one offering 7.2.0 with a date, and none at all.
// Only the 7.2.0 case reaches dialog 334 with NoUpdateOffered 0. The other two end on 336 with
// NoUpdateOffered 1.
TEST_F(UpdatePageTest, WaitingFormLeadsToTheOutcomePage) {
  struct Case {
    const char* server;  // nullptr: not reachable
    ULONG outcome;
    int noUpdate;
  } cases[] = {{"version=7.1.0\r\n", 336, 1},
               {"version=7.2.0\r\ndate=2024-06-01\r\n", 334, 0},
               {nullptr, 336, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server ? c.server : "unreachable");
    // The loop lives inside one test, so each case calls SetUp and TearDown itself. This resets
    // update, wizard and window state between cases.
    SetUp();
    UsePci("00:02.0 1002:4754 03.00 0003\n");
    FtpAvailable = 1;
    FtpGetEntry = FakeFtpGet;
    ServerFile = c.server;
    WizardPage = PageId::UpdateQuestion;
    // Page 332 is shown first as the question (click 371) and then as the waiting form (wait). The
    // outcome page, 334 or 336, is answered with 258, and any message with ok.
    WizardRun run = RunWizard(
        "dialog 332: click 371\ndialog 332: wait\ndialog 334: click 258\ndialog 336: click 258\n"
        "message *: ok\n");
    // 332 appears twice, as the question and then the waiting form, followed by the outcome page.
    EXPECT_EQ(run.pages, (std::vector<ULONG>{332, 332, c.outcome}));
    EXPECT_EQ(NoUpdateOffered, c.noUpdate);
    // RunWizard joined UpdateThread, so the check has finished and cleared its running flag.
    EXPECT_EQ(UpdateCheckRunning, 0);
    EXPECT_NE(run.transcript.find("dialog 332 \"Installing Kelvaro ZOVA Graphics\": Getting "
                                  "Information from Kelvaro"),
              std::string::npos)
        << run.transcript;
    // Neither outcome starts the install or records an abort.
    EXPECT_EQ(InstallState, RunState::NotStarted);
    EXPECT_EQ(AbortReason, 0);
    TearDown();
  }
}

// Presets UpdateCheckRunning to 1 and loads page 332 without a presenter. The page is built as the
// waiting form, and nothing clicks or answers.
TEST_F(UpdatePageTest, WaitingFormHidesTheChoices) {
  SetPresenter(nullptr);
  WinCreateMsgQueue(WinInitialize(0), 0);
  UpdateCheckRunning = 1;  // a check under way; no thread is started here
  WizardPage = PageId::UpdateQuestion;
  HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, 332, nullptr);
  // WinWindowFromID returns 0 for controls the waiting form removed: the choice group, both
  // choices and the first two texts.
  for (ULONG id : {kChoiceGroup, kChoice1, kChoice2, kText1, kText2})
    EXPECT_EQ(WinWindowFromID(page, id), 0u) << id;
  EXPECT_EQ(ControlText(page, kText3), "Please wait while Kelvaro Software is contacted...");
  EXPECT_EQ(ControlText(page, kHeading), "Getting Information from Kelvaro");
  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(page, kBackButton)));
  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(page, kNextButton)));
  // With the flag already set, loading the page starts no update thread of its own.
  EXPECT_EQ(UpdateThread, 0);
}

}  // namespace
