#include "update_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/pm/model.h"
#include "os2/window.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "update/update.h"
#include "wizard/resources/resource_ids.h"

extern char** environ;

namespace {

PageSeen* currentView = nullptr;

int UnusedPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(s);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

MRESULT PageProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_COMMAND && SHORT1FROMMP(mp1) == kNextButton && currentView) {
    PageSeen& view = *currentView;
    ++view.commands;
    view.wizardPage = WizardPage;
    view.updateCheckRunning = UpdateCheckRunning;
    view.noUpdateOffered = NoUpdateOffered;
    view.nextEnabled = WinIsWindowEnabled(WinWindowFromID(window, kNextButton));
    view.exitEnabled = WinIsWindowEnabled(WinWindowFromID(window, kExitButton));
    WinPostMsg(window, WM_QUIT, 0, 0);
    return 0;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

}  // namespace

bool BoxRecorder::Idle(HWND active) {
  const HWND text = WinWindowFromID(active, kMessageBoxTextId);
  if (!text) return false;
  char buffer[4096] = {};
  WinQueryWindowText(text, sizeof buffer, buffer);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    texts_.push_back(buffer);
  }
  WinPostMsg(active, WM_COMMAND, MPFROM2SHORT(static_cast<USHORT>(MBID_OK), 0),
             MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  return true;
}

std::vector<std::string> BoxRecorder::Texts() {
  std::lock_guard<std::mutex> hold(mutex_);
  return texts_;
}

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
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void UpdateTest::StartServer() {
  if (!FtpLibraryLoadable()) GTEST_SKIP() << "libcurl cannot be loaded";
  if (std::system("/usr/bin/python3 -c 'import pyftpdlib' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-pyftpdlib is not installed";
  const int port = UnusedPort();
  port_ = port;
  const std::string p = std::to_string(port);
  const std::string dir = root_ + "/served";
  const char* argv[] = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", p.c_str(),
                        "-d", dir.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&server_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(rc, 0);
  // Readiness wait for the listener, not a time limit on the test.
  bool listening = false;
  for (int i = 0; i < 1200 && !listening; ++i) {
    listening = Accepts(port);
    if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(listening) << "the FTP server did not start";
  MapHost(kServerHost);
}

void UpdateTest::MapHost(const std::string& host) {
  machine_.ftpConnectTo = host + ":21:127.0.0.1:" + std::to_string(port_);
  UseMachine(machine_);
}

void UpdateTest::PointAtNobody() {
  machine_.ftpConnectTo = std::string(kServerHost) + ":21:127.0.0.1:" + std::to_string(UnusedPort());
  UseMachine(machine_);
}

void UpdateTest::Serve(const std::string& remotePath, const std::string& bytes) {
  const std::string path = root_ + "/served" + remotePath;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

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

std::string UpdateTest::Host(const std::string& os2Path) {
  std::string host;
  EXPECT_TRUE(HostPathOf(os2Path, host)) << os2Path;
  return host;
}

void UpdateTest::Write(const std::string& os2Path, const std::string& bytes) {
  std::ofstream(Host(os2Path), std::ios::binary | std::ios::trunc) << bytes;
}

std::string UpdateTest::Read(const std::string& os2Path) {
  std::ifstream in(Host(os2Path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool UpdateTest::Exists(const std::string& os2Path) {
  struct stat st;
  return ::stat(Host(os2Path).c_str(), &st) == 0;
}
