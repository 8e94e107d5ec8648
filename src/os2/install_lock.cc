// One installation run at a time on a machine.
//
// Two installers running at once on one machine interleave their log
// sections, so that one run's rollback finds the other's files, and each
// rewrites CONFIG.SYS and the desktop from what it read before the other
// wrote. A run therefore holds an advisory lock on a file in the boot
// drive's folder from its start until the process ends. flock belongs to
// the open file, not to a name or a process id: the kernel drops it when
// the process dies in any way, so a killed installer never blocks the next
// one, and the descriptor is close-on-exec so that the setup command does
// not carry it on.
#include "os2/install_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "os2/files.h"
#include "os2/machine.h"

namespace {
std::mutex gMutex;
int gHeldFd = -1;
std::string gHeldPath;  // the machine can change only in tests
}  // namespace

InstallLock TryLockBootDrive(std::string* why) {
  std::lock_guard<std::mutex> hold(gMutex);
  std::string root;
  const std::string bootRoot = std::string(1, CurrentMachine().bootDrive) + ":\\";
  if (!HostPathOf(bootRoot, root)) {
    if (why) *why = "the boot drive is unknown";
    return InstallLock::kFailed;
  }
  const std::string path = root + "/.quivox-install.lock";
  if (gHeldFd >= 0 && path == gHeldPath) return InstallLock::kHeld;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return InstallLock::kFailed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return InstallLock::kBusy;
    if (why) *why = std::strerror(error);
    return InstallLock::kFailed;
  }
  if (gHeldFd >= 0) ::close(gHeldFd);
  gHeldFd = fd;  // kept open until the process ends
  gHeldPath = path;
  return InstallLock::kHeld;
}
