// Leaving the installer while the update check waits for the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "os2/ftp.h"
#include "os2/machine.h"
#include "os2/pm/model.h"
#include "os2/pm/threads.h"
#include "os2/temp_files.h"
#include "os2/window.h"
#include "shared/state.h"
#include "update/update.h"
#include "update_fixture.h"

namespace {

// A server that takes the connection and never greets: the transfer stays
// in progress, its temporary file in the boot root, for as long as we like.
int SilentListener(int* port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  *port = ntohs(address.sin_port);
  return listener;
}

std::string TemporaryFilesIn(const std::string& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".quivox-", 0) == 0)
      names += entry.path().filename().string() + " ";
  return names;
}

using ExitDuringCheck = UpdateTest;

// The process ends while the check thread is inside its transfer: nothing
// of the transfer is left in the boot root, and the end does not wait for
// the thread nor tear anything down under it.
TEST_F(ExitDuringCheck, LeavesNoTemporaryFileBehind) {
  if (!FtpLibraryLoadable()) GTEST_SKIP() << "libcurl cannot be loaded";
  int port = 0;
  const int listener = SilentListener(&port);
  ASSERT_GE(listener, 0);
  machine_.ftpConnectTo = std::string(kServerHost) + ":21:127.0.0.1:" + std::to_string(port);
  UseMachine(machine_);

  EXPECT_EXIT(
      {
        WinCreateMsgQueue(WinInitialize(0), 0);
        UpdateCheckRunning = 1;
        BeginThread(UpdateCheckThread, nullptr, 32768);
        // Connected: the thread has made its temporary file and waits.
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0 || TemporaryFilesIn(root_ + "/c").empty()) ::_exit(3);
        EndProcess(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::close(listener);
  EXPECT_EQ(TemporaryFilesIn(root_ + "/c"), "");
}

}  // namespace
