// Ctrl+C during an extraction. The handler only raises a flag: the error code,
// the report and the clean-up of the half-written file happen on the
// extracting thread at its next check, where they are safe to do. The flag is
// the one piece of process-wide state here, since a signal handler can reach
// nothing else.
#include "ace/user_break.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t breakPending = 0;

void OnInterrupt(int) { breakPending = 1; }
}  // namespace

struct UserBreakGuard::Saved {
  struct sigaction previous;
};

void RequestUserBreak() { breakPending = 1; }

UserBreakGuard::UserBreakGuard() : saved_(new Saved{}) {
  breakPending = 0;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  installed_ = sigaction(SIGINT, &action, &saved_->previous) == 0;
}

UserBreakGuard::~UserBreakGuard() {
  if (installed_) sigaction(SIGINT, &saved_->previous, nullptr);
  delete saved_;
}

bool TakeUserBreak() {
  if (!breakPending) return false;
  breakPending = 0;
  return true;
}
