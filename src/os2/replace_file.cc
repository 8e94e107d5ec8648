// Replacing a whole file so that it is either the old one or the new one.
//
// CONFIG.SYS and the desktop's object store are rewritten whole. The new
// bytes go into a file beside the old one under a name made with O_EXCL, so
// two writers never share a temporary file, and every step that can fail on
// a full disk is checked: each write (short writes are carried on), fsync
// and close. Only a file that is complete on disk is renamed into place.
#include "os2/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os2/files.h"
#include "os2/temp_files.h"

namespace {

bool Fail(std::string* why, int error) {
  if (why) *why = std::strerror(error);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool ReplaceFileWhole(std::string_view os2Path, std::string_view bytes, std::string* why) {
  std::string hostTarget;
  if (!HostPathOf(os2Path, hostTarget)) return Fail(why, ENOENT);
  std::string hostTemp;
  const int fd = CreateTempFileBeside(hostTarget, ".quivox-new-", hostTemp);
  if (fd < 0) return Fail(why, errno);
  struct stat old {};
  ::fchmod(fd, ::stat(hostTarget.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    RemoveTempFile(hostTemp);
    return Fail(why, error);
  }
  // The rename goes through the layer so that a read-only or loaded target
  // is refused as any other replacement would be.
  size_t cut = os2Path.find_last_of("\\/");
  if (cut == std::string_view::npos && os2Path.size() >= 2 && os2Path[1] == ':') cut = 1;
  std::string os2Temp(cut == std::string_view::npos ? std::string_view()
                                                   : os2Path.substr(0, cut + 1));
  os2Temp += hostTemp.substr(hostTemp.find_last_of('/') + 1);
  if (Os2Rename(os2Temp, os2Path) != 0) {
    error = errno;
    RemoveTempFile(hostTemp);
    return Fail(why, error);
  }
  ForgetTempFile(hostTemp);
  return true;
}
