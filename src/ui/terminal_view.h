// A window of the model as a person at a terminal reads it: its heading,
// its texts, its choices with their state, and the key for every action.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "os2/types.h"

struct TerminalAction {
  enum class Kind { Click, Select, Open, Type, Close } kind = Kind::Click;
  HWND control = 0;
  LONG index = 0;
  std::string name;   // record to open
  std::string label;  // what the key does, for the key line
};

struct TerminalView {
  std::string heading;
  std::vector<std::string> paragraphs;  // unwrapped
  std::vector<std::string> choices;     // one line each, with state and key
  std::string longText;                 // for the pager (licence, release notes)
  std::map<std::string, TerminalAction> keys;  // "1", "n", "t" ...
  HWND enterButton = 0;   // the default push button
  HWND escapeButton = 0;  // what Esc stands for
  std::string keyLine;
  bool isProgress = false;  // the installation page: a bar, no keys
};

TerminalView DescribeWindow(HWND window);
// Words of `text` broken into lines of at most `width` columns, each
// starting with `indent`; existing line ends are kept.
std::vector<std::string> WrapText(const std::string& text, int width, const std::string& indent);
