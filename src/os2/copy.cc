// DosCopy for files. The copy is written to a temporary file beside the
// target and renamed over it only when complete, so a copy that fails half
// way (full disk, read error) never destroys the target it was to replace —
// the installer relies on an intact CONFIG.SYS backup. Source, temporary file
// and target are all reached through the folders the lookup holds open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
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

// A fresh temporary file in the folder, never one that is there already.
int CreateTemporary(int folderFd, std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int tries = 0; tries < 100; ++tries) {
    char buf[40];
    std::snprintf(buf, sizeof buf, ".quivox-copy-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    int fd = ::openat(folderFd, buf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
      name = buf;
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

APIRET DosCopy(const char* source, const char* target, ULONG option) {
  if (!source || !target) return ERROR_INVALID_PARAMETER;
  if (option & ~(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)) return ERROR_INVALID_PARAMETER;
  ResolvedPath src, dst;
  APIRET rc = ResolveOs2Path(source, src, FinalLink::kFollow);
  if (rc != NO_ERROR) return rc;
  if ((rc = ResolveOs2Path(target, dst, FinalLink::kFollow)) != NO_ERROR) return rc;
  struct stat sst;
  if (!src.exists || ::fstatat(src.parent.get(), src.leaf.c_str(), &sst, AT_SYMLINK_NOFOLLOW) != 0)
    return src.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (!S_ISREG(sst.st_mode)) return ERROR_ACCESS_DENIED;
  if (!dst.parentExists) return ERROR_PATH_NOT_FOUND;
  struct stat dst_st;
  bool targetExists =
      dst.exists && ::fstatat(dst.parent.get(), dst.leaf.c_str(), &dst_st, AT_SYMLINK_NOFOLLOW) == 0;
  if (targetExists && S_ISDIR(dst_st.st_mode)) return ERROR_ACCESS_DENIED;
  if (targetExists && !(option & (DCPY_EXISTING | DCPY_APPEND))) return ERROR_ACCESS_DENIED;
  if (targetExists && (rc = CheckWritable(dst)) != NO_ERROR) return rc;
  if (targetExists && dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino)
    return (option & DCPY_APPEND) ? ERROR_ACCESS_DENIED : NO_ERROR;

  int in = ::openat(src.parent.get(), src.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return Os2ErrorFromErrno(errno, src);

  // Appending writes the target in place; anything else goes to a temporary
  // file that replaces the target only once complete.
  const bool append = option & DCPY_APPEND;
  std::string tmp;
  int out = append ? ::openat(dst.parent.get(), dst.leaf.c_str(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)
                   : CreateTemporary(dst.parent.get(), tmp);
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
  if (ok && ::renameat(dst.parent.get(), tmp.c_str(), dst.parent.get(), dst.leaf.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlinkat(dst.parent.get(), tmp.c_str(), 0);
    return Os2ErrorFromErrno(e, dst);
  }
  ResolvedPath placed;
  if (ResolveOs2Path(target, placed, FinalLink::kFollow) == NO_ERROR)
    SaveStoredInfo(placed, LoadStoredInfo(src));
  return NO_ERROR;
}
