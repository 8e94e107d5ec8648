// The installer's command line. Without options it runs the wizard exactly
// as it always has; every option is an addition.
#pragma once
#include <string>

enum class InstallerMode { Install, Help, Version, List, Check, Extract };

struct InstallerOptions {
  InstallerMode mode = InstallerMode::Install;
  std::string extractFolder;
  std::string ui;           // gui, text, headless or empty
  std::string answersFile;  // --answers or QUIVOX_ANSWERS
  std::string recordFile;
  std::string logFile;
};

// Exit codes the options add to those of the wizard.
constexpr int kUsageExitCode = 64;       // unknown option, missing value
constexpr int kBadAnswersExitCode = 65;  // the answer file is refused
// With an answer file the exit code says how the installation ended.
enum class RunOutcome { Installed = 0, LeftByUser = 10, FailedRolledBack = 11, FailedLeftInPlace = 12 };

constexpr const char kInstallerVersion[] = "1.0.0";

// False with a line for the user in *error; QUIVOX_ANSWERS is read here.
bool ParseInstallerOptions(int argc, char** argv, InstallerOptions* options, std::string* error);
std::string InstallerUsage(const char* program);

// Runs everything before the wizard that the options ask for: answers are
// read and checked, the run log and the recorder opened, and the modes that
// only look at the payload run and end the process here.
void ApplyInstallerOptions(int argc, char** argv);
// The exit code of a wizard that ended normally (0 without an answer file).
int FinishInstallerRun();
