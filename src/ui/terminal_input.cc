// The reader runs on a thread of its own so that the installation keeps
// going while the person thinks: the pages only look at what has arrived.
// Non-canonical mode is needed for Esc to act without Enter; everything else
// is a plain line editor, because a destination path wants one anyway.
#include "ui/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

struct termios saved;
volatile sig_atomic_t savedValid = 0;
int savedFd = -1;

void RestoreTerminal() {
  if (savedValid) tcsetattr(savedFd, TCSANOW, &saved);
}

void OnFatalSignal(int sig) {
  RestoreTerminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// A resize only changes the width used for the next lines: the handler
// exists so that the reader's read() returns EINTR rather than the default
// action applying.
void OnResize(int) {}

void EnterKeyMode(int fd) {
  if (tcgetattr(fd, &saved) != 0) return;
  savedFd = fd;
  savedValid = 1;
  std::atexit(RestoreTerminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, OnFatalSignal);
  struct sigaction resize = {};
  resize.sa_handler = OnResize;
  sigaction(SIGWINCH, &resize, nullptr);
  struct termios keys = saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &keys);
}

}  // namespace

void TerminalSize(int fd, int* columns, int* rows) {
  struct winsize ws = {};
  *columns = 80;
  *rows = 24;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
    *columns = ws.ws_col;
    *rows = ws.ws_row > 0 ? ws.ws_row : 24;
  }
  if (*columns < 20) *columns = 20;
  if (*rows < 5) *rows = 5;
}

TerminalInput::TerminalInput(int fd, std::function<void(const std::string&)> echo,
                             std::function<void(InputEvent)> deliver)
    : fd_(fd), terminal_(isatty(fd)), echo_(std::move(echo)), deliver_(std::move(deliver)) {}

void TerminalInput::Start() {
  if (terminal_) EnterKeyMode(fd_);
  std::thread([this] { Run(); }).detach();
}

int TerminalInput::ReadByte() {
  for (;;) {
    unsigned char c;
    const ssize_t n = read(fd_, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

void TerminalInput::Run() {
  if (terminal_) RunTerminal();
  else RunLines();
  deliver_({InputEventKind::End, ""});
}

void TerminalInput::RunLines() {
  std::string line;
  for (int c; (c = ReadByte()) >= 0;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "\x1b") deliver_({InputEventKind::Escape, ""});
    else deliver_({InputEventKind::Line, line});
    line.clear();
  }
  // A last line without its line end is still what the person typed.
  if (!line.empty()) deliver_({InputEventKind::Line, line});
}

void TerminalInput::RunTerminal() {
  std::string line;
  for (int c; (c = ReadByte()) >= 0;) {
    if (c == 0x1b) {
      // Esc alone, or the start of a key's escape sequence (arrows, F-keys)
      // when more bytes follow at once.
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 40) > 0) {
        const int kind = ReadByte();
        if (kind == '[') {
          for (int b; (b = ReadByte()) >= 0 && !(b >= 0x40 && b <= 0x7E);) {
          }
        }
        continue;
      }
      if (!line.empty()) echo_("\n");
      line.clear();
      deliver_({InputEventKind::Escape, ""});
    } else if (c == '\r' || c == '\n') {
      echo_("\n");
      deliver_({InputEventKind::Line, line});
      line.clear();
    } else if (c == 0x7F || c == 0x08) {
      if (!line.empty()) {
        line.pop_back();
        echo_("\b \b");
      }
    } else if (c == 0x04) {
      if (line.empty()) return;  // Ctrl-D on an empty line: the end of input
    } else if (c == 0x15) {
      echo_(std::string(line.size(), '\b') + std::string(line.size(), ' ') +
            std::string(line.size(), '\b'));
      line.clear();
    } else if (c >= 0x20) {
      line += static_cast<char>(c);
      echo_(std::string(1, static_cast<char>(c)));
    }
  }
}
