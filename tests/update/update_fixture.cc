/*
 * Builds the update tests' world: a temporary root whose c folder is boot drive C, a served folder
 * for the FTP server, and a presenter that answers message boxes. RunCheck plays the wizard: it
 * creates a page with Next, Exit and Back disabled, starts the check thread and pumps messages.
 * The check reports to the page through UM_UPDATECHECKED, and the page's Next command is recorded
 * into the PageSeen that currentView points at. That command also posts WM_QUIT, which ends the
 * pump, after which RunCheck joins the thread and destroys the page.
 */
#include "update_fixture.h"

#include <unistd.h>

#include <filesystem>

#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/pm/model.h"
#include "os2/window.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "update/update.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

namespace {

// Set only while RunCheck runs, so Next commands outside a check are not recorded.
PageSeen* currentView = nullptr;

MRESULT PageProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  // The check reports its outcome; the wizard's page decides where to go.
  if (message == UM_UPDATECHECKED) {
    // The nonzero flag in mp1 becomes the bool passed to OnUpdateChecked, which decides the page.
    OnUpdateChecked(window, mp1 != 0);
    return 0;
  }
  if (message == WM_COMMAND && SHORT1FROMMP(mp1) == kNextButton && currentView) {
    PageSeen& view = *currentView;
    ++view.commands;
    view.wizardPage = PageNumber(WizardPage);
    view.updateCheckRunning = UpdateCheckRunning;
    view.noUpdateOffered = NoUpdateOffered;
    view.nextEnabled = WinIsWindowEnabled(WinWindowFromID(window, kNextButton));
    view.exitEnabled = WinIsWindowEnabled(WinWindowFromID(window, kExitButton));
    // Quitting after the first Next ends RunCheck's loop, so one check yields one command.
    WinPostMsg(window, WM_QUIT, 0, 0);
    return 0;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

}  // namespace

// Returns false when the active window has no message-box text control; otherwise it stores the
// text and answers the box with OK as a push-button command, so the check never blocks on a
// dialog.
bool BoxRecorder::Idle(HWND active) {
  const HWND text = WinWindowFromID(active, kMessageBoxTextId);
  if (!text) return false;
  char buffer[4096] = {};
  WinQueryWindowText(text, sizeof buffer, buffer);
  {
    // The lock keeps appends here and copies in Texts from overlapping.
    std::lock_guard<std::mutex> hold(mutex_);
    texts_.push_back(buffer);
  }
  WinPostMsg(active, WM_COMMAND, MPFROM2SHORT(static_cast<USHORT>(MBID_OK), 0),
             MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  return true;
}

// Returns a copy taken under the lock, so callers can read it freely.
std::vector<std::string> BoxRecorder::Texts() {
  std::lock_guard<std::mutex> hold(mutex_);
  return texts_;
}

// Everything is reset before each test so no earlier test's machine, windows, state, variables or
// update values leak in; FTP starts available with the real ftpget entry.
void UpdateTest::SetUp() {
  char pattern[] = "/tmp/quivox-update-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  root_ = pattern;
  std::filesystem::create_directories(root_ + "/c");
  std::filesystem::create_directories(root_ + "/served");
  machine_.drives['C'] = root_ + "/c";
  machine_.bootDrive = 'C';
  UseMachine(machine_);
  ResetWindowSystem();
  SetPresenter(&boxes_);
  ResetSharedState();
  ResetVariables();
  ResetUpdate();
  FtpAvailable = 1;
  FtpGetEntry = ftpget;
}

void UpdateTest::TearDown() {
  ResetWindowSystem();
  currentView = nullptr;
  server_.Stop();
  std::error_code ignored;
  // Removal errors are ignored so that a failed cleanup cannot fail the test.
  std::filesystem::remove_all(root_, ignored);
}

void UpdateTest::StartServer() {
  // Both skips fire before starting anything, so without libcurl or pyftpdlib the test is skipped,
  // not failed.
  if (!FtpLibraryLoadable()) GTEST_SKIP() << "libcurl cannot be loaded";
  if (!HavePyftpdlib()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
  ASSERT_TRUE(server_.Start(root_ + "/served")) << "the FTP server did not start";
  port_ = server_.port;
  MapHost(kServerHost);
}

void UpdateTest::MapHost(const std::string& host) {
  machine_.ftpConnectTo = host + ":21:127.0.0.1:" + std::to_string(port_);
  UseMachine(machine_);
}

void UpdateTest::PointAtNobody() {
  // Like MapHost, but to a loopback port with no listener, so the connection is refused.
  machine_.ftpConnectTo = std::string(kServerHost) + ":21:127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  UseMachine(machine_);
}

void UpdateTest::Serve(const std::string& remotePath, const std::string& bytes) {
  testfiles::WriteHost(root_ + "/served" + remotePath, bytes);
}

// Sets CurrentPageWindow and UpdateCheckRunning before starting the thread, as the wizard does;
// the thread is joined only after the loop ends, and only then are the page and queue destroyed.
PageSeen UpdateTest::RunCheck() {
  PageSeen view;
  currentView = &view;
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  WinRegisterClass(anchor, "UpdatePage", PageProc, 0, 0);
  const HWND page = WinCreateWindow(HWND_DESKTOP, "UpdatePage", "page", 0, 0, 0, 300, 200, 0, 0,
                                    332, nullptr, nullptr);
  for (ULONG id : {kNextButton, kExitButton, kBackButton})
    WinEnableWindow(WinCreateWindow(page, WC_BUTTON, "", 0, 0, 0, 80, 20, page, 0, id, nullptr,
                                    nullptr),
                    FALSE);
  CurrentPageWindow = page;
  UpdateCheckRunning = 1;
  const int thread = BeginThread(UpdateCheckThread, nullptr, 32768);
  EXPECT_GT(thread, 0);
  QMSG message;
  while (WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
  WaitThread(thread);
  WinDestroyWindow(page);
  WinDestroyMsgQueue(queue);
  currentView = nullptr;
  return view;
}
