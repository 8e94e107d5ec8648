// A real FTP server on loopback (python3-pyftpdlib) for the transfer tests.
#pragma once
#include <sys/types.h>

#include <string>

// A loopback port nobody listened on when asked.
int UnusedLoopbackPort();
// Whether python3 can run pyftpdlib on this machine.
bool HavePyftpdlib();

// An anonymous, read-only server on 127.0.0.1 serving a folder; stopped when
// destroyed.
class FtpServer {
 public:
  FtpServer() = default;
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;
  ~FtpServer() { Stop(); }

  // False when the server could not be started or never listened.
  bool Start(const std::string& dir);
  void Stop();

  pid_t pid = -1;
  int port = 0;
};
