// Ctrl+C during an extraction. The handler only raises a flag: the error code,
// the message box and the clean-up of the half-written file happen on the
// extracting thread at its next check, where they are safe to do.
#include <csignal>

#include "ace/extract.h"
#include "ace/extract_internal.h"
#include "shared/state.h"

namespace {
volatile std::sig_atomic_t breakPending = 0;
struct sigaction previous;
bool installed = false;

void OnInterrupt(int) { breakPending = 1; }
}  // namespace

void RequestUserBreak() { breakPending = 1; }

void InstallUserBreakHandler() {
  breakPending = 0;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  installed = sigaction(SIGINT, &action, &previous) == 0;
}

void RemoveUserBreakHandler() {
  if (installed) sigaction(SIGINT, &previous, nullptr);
  installed = false;
}

bool ExtractionStopped() {
  if (breakPending) {
    breakPending = 0;
    if (ExtractError != 255) {
      ExtractError = 255;
      ReportFailure("\nUser break\n");
    }
  }
  return ExtractError != 0;
}

void ClearUserBreak() { breakPending = 0; }
