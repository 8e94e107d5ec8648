// Ctrl+C during an extraction: the handler only raises a flag, which the
// extracting thread takes at its next check.
#pragma once

// Raises the flag as the interrupt does (tests, and callers that stop a run).
void RequestUserBreak();

// Registers the handler for the lifetime of the guard and clears the flag.
class UserBreakGuard {
 public:
  UserBreakGuard();
  ~UserBreakGuard();
  UserBreakGuard(const UserBreakGuard&) = delete;
  UserBreakGuard& operator=(const UserBreakGuard&) = delete;

 private:
  bool installed_ = false;
  struct Saved;
  Saved* saved_ = nullptr;
};

// True once after the flag was raised; clears it.
bool TakeUserBreak();
