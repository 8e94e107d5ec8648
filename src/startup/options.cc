// Option parsing and the modes that never reach the wizard. Everything is
// checked before the first window: a typo in an option or an answer file
// must not be found out halfway through an installation.
#include "startup/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/state.h"
#include "shared/fixed_paths.h"
#include "startup/package_listing.h"
#include "startup/startup.h"
#include "ui/answer_recorder.h"
#include "ui/answers_player.h"
#include "ui/answers_presenter.h"
#include "ui/run_log.h"
#include "ui/ui_options.h"

// The program name is the only part that varies; the rest is literal text appended after the usage
// line.
std::string InstallerUsage(const char* program) {
  return std::string("usage: ") + program + " [option...]\n" +
         "Without options the installer shows its wizard.\n"
         "  --help               this text; nothing is installed\n"
         "  --version            the product and version inside, and the installer's own version\n"
         "  --list               the packages and their files with sizes\n"
         "  --check              decode every package and check every CRC; nothing is written\n"
         "                       (exit 0 intact, 1 with the damaged entry named)\n"
         "  --extract DIR        unpack the packages into DIR; nothing is installed and the\n"
         "                       machine is not touched\n"
         "  --answers FILE       install unattended with a named answer file (see docs/answers.md);\n"
         "                       also QUIVOX_ANSWERS=FILE\n"
         "  --record FILE        write the answers given into FILE, to replay with --answers\n"
         "  --log FILE           append a timestamped run log to FILE\n"
         "  --ui gui|text|headless  how the wizard is shown (QUIVOX_UI)\n"
         "Exit codes: 0 done, 1-4 refusals, 64 bad option, 65 bad answer file, 125 a page\n"
         "nobody could answer; with --answers: 0 installed, 10 left by the user, 11 failed\n"
         "and rolled back, 12 failed and left in place.\n";
}

// Walks argv from index 1 and leaves *o at its defaults for anything not given; the first bad
// argument ends the parse with its message in *error. modes counts --help, --version, --list,
// --check and --extract, but the check after the loop looks only at the last one set: "--list
// --help" passes, "--help --list" is refused.
bool ParseInstallerOptions(int argc, char** argv, InstallerOptions* o, std::string* error) {
  int modes = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    // Only arguments starting with -- are split at the first '=': "--log=run.txt" gives arg
    // "--log" and value "run.txt"; "-h=x" stays whole and is an unknown option.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    // Without an inline value the next argument is consumed and i advanced, so "--log --help" logs
    // to a file named --help; an empty value such as "--log=" is refused either way.
    auto take = [&](std::string* into) {
      if (!hasValue) {
        if (i + 1 >= argc) {
          *error = arg + " needs a value";
          return false;
        }
        value = argv[++i];
      }
      if (value.empty()) {
        *error = arg + " needs a value";
        return false;
      }
      *into = value;
      return true;
    };
    // A mode flag refuses an inline value, so "--list=1" fails; the last mode flag given decides
    // o->mode.
    auto flag = [&](InstallerMode mode) {
      if (hasValue) {
        *error = arg + " takes no value";
        return false;
      }
      o->mode = mode;
      ++modes;
      return true;
    };
    bool ok;
    if (arg == "--help" || arg == "-h") ok = flag(InstallerMode::Help);
    else if (arg == "--version") ok = flag(InstallerMode::Version);
    else if (arg == "--list") ok = flag(InstallerMode::List);
    else if (arg == "--check") ok = flag(InstallerMode::Check);
    else if (arg == "--extract") {
      // --extract both takes a value and counts as a mode, so it cannot be combined with the other
      // modes.
      ok = take(&o->extractFolder);
      if (ok) o->mode = InstallerMode::Extract, ++modes;
    }
    else if (arg == "--answers") ok = take(&o->answersFile);
    else if (arg == "--record") ok = take(&o->recordFile);
    else if (arg == "--log") ok = take(&o->logFile);
    else if (arg == "--ui") {
      ok = take(&o->ui);
      if (ok && o->ui != "gui" && o->ui != "text" && o->ui != "headless") {
        *error = "--ui takes gui, text or headless, not \"" + o->ui + "\"";
        ok = false;
      }
    } else {
      *error = "unknown option \"" + std::string(argv[i]) + "\"";
      ok = false;
    }
    if (!ok) return false;
  }
  if (modes > 1 && o->mode != InstallerMode::Help) {
    *error = "--version, --list, --check and --extract go one at a time";
    return false;
  }
  // The environment only fills in when no --answers was given, and an empty value is ignored.
  if (o->answersFile.empty()) {
    if (const char* env = std::getenv("QUIVOX_ANSWERS"); env && *env) o->answersFile = env;
  }
  return true;
}

void ApplyInstallerOptions(int argc, char** argv) {
  // With no arguments and QUIVOX_ANSWERS unset, the wizard runs untouched; a set but empty
  // QUIVOX_ANSWERS still goes through the parse, which then leaves answersFile empty.
  if (argc <= 1 && !std::getenv("QUIVOX_ANSWERS")) return;
  const char* program = argv[0] ? argv[0] : "quivox";
  InstallerOptions options;
  std::string error;
  if (!ParseInstallerOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "quivox: %s\n%s", error.c_str(), InstallerUsage(program).c_str());
    // Any parse error ends the process with 64 after the message and the full usage text on
    // stderr.
    std::exit(kUsageExitCode);
  }
  // A request for help wins over everything else on the line.
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) options.mode = InstallerMode::Help;
  // Resolved before the switch because every mode but help reads the payload from this file.
  const std::string ownFile = OwnFilePath(program);
  switch (options.mode) {
    case InstallerMode::Help:
      std::fputs(InstallerUsage(program).c_str(), stdout);
      std::exit(0);
    case InstallerMode::Version:
      std::exit(ExitCodeOf(PrintVersion(ownFile, kInstallerVersion)));
    case InstallerMode::List:
      std::exit(ExitCodeOf(ListPackages(ownFile)));
    case InstallerMode::Check:
      std::exit(ExitCodeOf(CheckPackages(ownFile)));
    case InstallerMode::Extract:
      std::exit(ExitCodeOf(ExtractPackages(ownFile, options.extractFolder)));
    case InstallerMode::Install:
      break;
  }
  UiOptions& ui = CurrentUiOptions();
  ui.ui = options.ui;
  if (!options.answersFile.empty()) {
    Answers answers;
    // A refused answer file ends the run with 65 before any page is shown.
    if (!LoadAnswers(options.answersFile, &answers, &error)) {
      std::fprintf(stderr, "quivox: %s\n", error.c_str());
      std::exit(kBadAnswersExitCode);
    }
    ui.answers = std::move(answers);
  }
  if (!options.logFile.empty()) {
    // A log that cannot be opened counts as a bad option (64); once open, its first line repeats
    // the whole command line, argv[0] included.
    if (!OpenRunLog(options.logFile, &error)) {
      std::fprintf(stderr, "quivox: --log %s\n", error.c_str());
      std::exit(kUsageExitCode);
    }
    std::string line = "started:";
    for (int i = 0; i < argc; ++i) line += std::string(" ") + argv[i];
    RunLogLine(line);
  }
  if (!options.recordFile.empty()) StartRecording(options.recordFile);
}

// Without an answer file the code stays 0. With one, Completed gives 0, Aborted with AbortReason 1
// gives 11 or 12 by whether a rollback happened, and every other end, such as a cancelled
// overwrite (reason 2), gives 10. An unsettled deferred step overrides all of these, and the log
// is always closed with the final code.
int FinishInstallerRun() {
  int code = 0;
  if (CurrentUiOptions().answers) {
    RunOutcome outcome = RunOutcome::LeftByUser;
    if (InstallState == RunState::Completed) outcome = RunOutcome::Installed;
    else if (InstallState == RunState::Aborted && AbortReason == 1)
      outcome = AnswersRolledBack() ? RunOutcome::FailedRolledBack : RunOutcome::FailedLeftInPlace;
    code = static_cast<int>(outcome);
    if (!DeferredUnsettled().empty()) {
      std::fprintf(stderr, "quivox: %s\n", DeferredUnsettled().c_str());
      RunLogLine("stopped: " + DeferredUnsettled());
      code = kUnsettledExitCode;
    }
  }
  RunLogEnd(code);
  return code;
}
