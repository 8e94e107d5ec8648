// openat2 through syscall(2): the C library need not know it, and a kernel
// that does not is remembered after its first ENOSYS so the fallback costs
// nothing more than the caller's own walk.
#include "os2/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> gForcedOff{false};
std::atomic<bool> gKernelLacks{false};

}  // namespace

int OpenBeneath(int folderFd, const char* relative, int flags, mode_t mode) {
#ifdef SYS_openat2
  if (!gForcedOff.load(std::memory_order_relaxed) && !gKernelLacks.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename raced the lookup; a few tries, then the caller walks.
    long fd = -1;
    for (int tries = 0; tries < 4; ++tries) {
      fd = ::syscall(SYS_openat2, folderFd, relative, &how, sizeof how);
      if (fd >= 0 || errno != EAGAIN) break;
    }
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    gKernelLacks.store(true, std::memory_order_relaxed);
  }
#else
  (void)folderFd, (void)relative, (void)flags, (void)mode;
#endif
  errno = ENOSYS;
  return -1;
}

void ForceNoOpenat2(bool force) { gForcedOff.store(force); }
