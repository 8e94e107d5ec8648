// The operator script: who plays the user in a headless run.
//
//   # one rule per line; rules for the same dialog are used in order, the
//   # last one repeats
//   dialog 331: check 361; click 371
//   dialog 337: text 367 D:\APPS\ZOVA; click 371
//   message "Do you wish to delete*": yes
//   message *: ok
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "os2/types.h"

enum class OperatorAction { Click, Check, Uncheck, Text, Select, Open, Close, Wait };

struct OperatorStep {
  OperatorAction action = OperatorAction::Wait;
  ULONG id = 0;
  std::string argument;  // text to type, record name
  LONG index = 0;        // select
};

struct OperatorRule {
  int line = 0;
  bool isMessage = false;
  ULONG dialogId = 0;
  std::vector<OperatorStep> steps;
  std::string glob;   // messages
  ULONG answer = 0;   // messages: the MBID of the button
};

struct OperatorScript {
  std::vector<OperatorRule> rules;
};

// False with "LINE: what" in *error for an unknown action, a bad id or a
// malformed line.
bool ParseOperatorScript(std::string_view text, OperatorScript* script, std::string* error);
// '*' any run of characters, '?' one character; the whole text must match.
bool GlobMatch(std::string_view glob, std::string_view text);
// "click 371", "text 367 D:\APPS" ...: a step as a person would read it.
std::string DescribeStep(const OperatorStep& step);
