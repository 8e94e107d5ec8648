// What the command line says about the user interface, set by startup
// before the first window and read when the presenter is chosen.
#pragma once
#include <optional>
#include <string>

#include "ui/answers.h"

struct UiOptions {
  std::string ui;                  // "gui", "text", "headless" or "" (decide)
  std::optional<Answers> answers;  // parsed already: a bad file never gets this far
  std::string recordFile;
  std::string logFile;
};

UiOptions& CurrentUiOptions();
