// One installation run at a time on a machine.
#pragma once
#include <string>

enum class InstallLock { kHeld, kBusy, kFailed };

// Tries once to take the boot drive's installation lock, without waiting.
// kHeld: ours until the process ends (the kernel lets go of it even when
// the process is killed); kBusy: another process holds it; kFailed: the
// lock file cannot be made (*why says why).
InstallLock TryLockBootDrive(std::string* why);
