// DosCopy for files. The copy is written to a temporary file beside the
// target and renamed over it only when complete, so a copy that fails half
// way (full disk, read error) never destroys the target it was to replace —
// the installer relies on an intact CONFIG.SYS backup.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os2/attr_store.h"
#include "os2/files.h"
#include "os2/path_resolve.h"
#include "os2/write_guard.h"

namespace {

// Copies all of `in` to `out`; false with errno set on failure.
bool CopyBytes(int in, int out) {
  char buf[8192];  // runs on the 32 KiB installation thread
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += w;
    }
  }
}

std::string ParentOf(const std::string& host) { return host.substr(0, host.find_last_of('/')); }

}  // namespace

APIRET DosCopy(const char* source, const char* target, ULONG option) {
  if (!source || !target) return ERROR_INVALID_PARAMETER;
  if (option & ~(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)) return ERROR_INVALID_PARAMETER;
  ResolvedPath src, dst;
  APIRET rc = ResolveOs2Path(source, src);
  if (rc != NO_ERROR) return rc;
  if ((rc = ResolveOs2Path(target, dst)) != NO_ERROR) return rc;
  struct stat sst;
  if (!src.exists || ::stat(src.host.c_str(), &sst) != 0)
    return src.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (!S_ISREG(sst.st_mode)) return ERROR_ACCESS_DENIED;
  if (!dst.parentExists) return ERROR_PATH_NOT_FOUND;
  struct stat dst_st;
  bool targetExists = dst.exists && ::stat(dst.host.c_str(), &dst_st) == 0;
  if (targetExists && S_ISDIR(dst_st.st_mode)) return ERROR_ACCESS_DENIED;
  if (targetExists && !(option & (DCPY_EXISTING | DCPY_APPEND))) return ERROR_ACCESS_DENIED;
  if (targetExists && (rc = CheckWritable(dst)) != NO_ERROR) return rc;
  if (targetExists && dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino)
    return (option & DCPY_APPEND) ? ERROR_ACCESS_DENIED : NO_ERROR;

  int in = ::open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Os2ErrorFromErrno(errno, src);

  // Appending writes the target in place; anything else goes to a temporary
  // file that replaces the target only once complete.
  const bool append = option & DCPY_APPEND;
  std::string tmp = ParentOf(dst.host) + "/.quivox-copy-XXXXXX";
  int out = append ? ::open(dst.host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)
                   : ::mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    int e = errno;
    ::close(in);
    return Os2ErrorFromErrno(e, dst);
  }
  bool ok = CopyBytes(in, out);
  int e = errno;
  ::close(in);
  if (ok && !append) {
    ::fchmod(out, sst.st_mode & 07777);
    timespec times[2] = {sst.st_atim, sst.st_mtim};
    ::futimens(out, times);
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (append) return ok ? NO_ERROR : Os2ErrorFromErrno(e, dst);
  if (ok && ::rename(tmp.c_str(), dst.host.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return Os2ErrorFromErrno(e, dst);
  }
  ResolvedPath placed;
  if (ResolveOs2Path(target, placed) == NO_ERROR) SaveStoredInfo(placed, LoadStoredInfo(src));
  return NO_ERROR;
}
