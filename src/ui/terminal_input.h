// What a person types at the terminal, as events: a line (Enter ends it),
// Esc, or the end of input. On a terminal the keys are read one by one (Esc
// acts at once, Backspace edits, arrow keys are ignored) and the terminal's
// own settings come back at exit or on a fatal signal; from a pipe each line
// is one event and a line holding only Esc is Esc.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

enum class InputEventKind { Line, Escape, End };

struct InputEvent {
  InputEventKind kind = InputEventKind::End;
  std::string text;
};

class TerminalInput {
 public:
  // `echo` prints what the line editor shows (called from the reader
  // thread); `deliver` hands over each event.
  TerminalInput(int fd, std::function<void(const std::string&)> echo,
                std::function<void(InputEvent)> deliver);
  // Starts the reader thread; it runs until the end of input.
  void Start();
  bool IsTerminal() const { return terminal_; }

 private:
  void Run();
  void RunTerminal();
  void RunLines();
  int ReadByte();  // -1 at the end of input

  int fd_;
  bool terminal_;
  std::function<void(const std::string&)> echo_;
  std::function<void(InputEvent)> deliver_;
};

// Columns and rows of the terminal on `fd`; 80 x 24 when it is none.
void TerminalSize(int fd, int* columns, int* rows);
