// A private X server for the GUI tests: Xvfb on a display it picks itself,
// started once per test binary and stopped at its end.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class Xvfb {
 public:
  // Empty display() when Xvfb cannot be started.
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The display number arrives on standard output; the log is dropped.
      close(fds[0]);
      dup2(fds[1], 1);
      close(fds[1]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    output_ = fds[0];  // kept open: the server must not meet a closed pipe
    if (n > 0) display_ = ":" + std::string(buffer, buffer + n - (buffer[n - 1] == '\n'));
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string display_;
};
