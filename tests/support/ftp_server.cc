/*
 * Runs pyftpdlib as a child process on a loopback port and waits until it accepts connections.
 * UnusedLoopbackPort only finds a port that is free at that moment, so another process could take
 * it before the server binds. Start first stops any earlier child, then spawns python3 with its
 * output sent to /dev/null and polls until the port answers or the child exits. Stop sends SIGTERM
 * and reaps the child.
 */
#include "support/ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

// A successful connect means something is listening on the port.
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

}  // namespace

// The address has port 0 from zero-initialization, so bind lets the system choose a free port,
// which getsockname then reads back.
int UnusedLoopbackPort() {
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

bool HavePyftpdlib() {
  return std::system("/usr/bin/python3 -c 'import pyftpdlib' >/dev/null 2>&1") == 0;
}

bool FtpServer::Start(const std::string& dir) {
  Stop();
  port = UnusedLoopbackPort();
  const std::string p = std::to_string(port);
  const char* argv[] = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", p.c_str(),
                        "-d", dir.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawn stores the child's id in pid, which Stop and the destructor use later.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    pid = -1;
    return false;
  }
  // A readiness wait for the listener (ending early if the server died), not
  // a time limit on the test.
  for (int i = 0; i < 1200; ++i) {
    if (Accepts(port)) return true;
    int status;
    // With WNOHANG this returns pid only when the child has already exited; it is reaped then, so
    // pid is cleared.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // A child that never listened keeps its pid, so Stop or the destructor still ends it.
  return false;
}

// waitpid reaps the child, and the pid is reset so that later calls do nothing.
void FtpServer::Stop() {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}
