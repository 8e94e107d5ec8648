// Files, folders, current drive and current directories on OS/2 paths.
// Every call resolves its path once (path_resolve.cc) and then works on the
// host path; the read-only attribute and loaded modules are checked here
// because the host, running us as root, would not stop anything.
#include "os2/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "os2/attr_store.h"
#include "os2/core_state.h"
#include "os2/machine.h"
#include "os2/path_resolve.h"
#include "os2/write_guard.h"

namespace {

int ErrnoFor(APIRET rc) {
  switch (rc) {
    case ERROR_SHARING_VIOLATION:
      return ETXTBSY;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_INVALID_NAME:
      return EINVAL;
    default:
      return ENOENT;
  }
}

bool WritesTo(const char* mode) {
  return std::strpbrk(mode, "wa+") != nullptr;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The current directory of the path's drive is this very folder.
bool IsCurrentDirectory(const ResolvedPath& p) {
  std::string rel = p.relative;
  for (char& c : rel)
    if (c == '/') c = '\\';
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.currentDirs.find(p.drive);
  return it != s.currentDirs.end() && !rel.empty() && UpperAscii(it->second) == UpperAscii(rel);
}

bool IsDirectory(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool HostPathOf(std::string_view os2Path, std::string& hostPath) {
  ResolvedPath p;
  if (ResolveOs2Path(os2Path, p) != NO_ERROR) return false;
  hostPath = p.host;
  return true;
}

std::string FullOs2Path(std::string_view os2Path) {
  ResolvedPath p;
  if (ResolveOs2Path(os2Path, p) != NO_ERROR) return {};
  return p.os2;
}

std::FILE* Os2Fopen(std::string_view os2Path, const char* mode) {
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(os2Path, p);
  if (rc == NO_ERROR && WritesTo(mode)) rc = CheckWritable(p);
  if (rc != NO_ERROR) {
    errno = ErrnoFor(rc);
    return nullptr;
  }
  // Our descriptors must not leak into the programs the installer starts.
  std::string hostMode = std::string(mode) + "e";
  std::FILE* f = std::fopen(p.host.c_str(), hostMode.c_str());
  if (f && !p.exists) ForgetStoredInfo(p);
  return f;
}

int Os2OpenFd(std::string_view os2Path, int flags, int mode) {
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(os2Path, p);
  bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
  if (rc == NO_ERROR && writes) rc = CheckWritable(p);
  if (rc != NO_ERROR) {
    errno = ErrnoFor(rc);
    return -1;
  }
  int fd = ::open(p.host.c_str(), flags | O_CLOEXEC, mode);
  if (fd >= 0 && !p.exists) ForgetStoredInfo(p);
  return fd;
}

int Os2Remove(std::string_view os2Path) {
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(os2Path, p);
  if (rc == NO_ERROR && !p.exists) rc = ERROR_FILE_NOT_FOUND;
  if (rc == NO_ERROR && (p.isRoot || IsCurrentDirectory(p))) rc = ERROR_ACCESS_DENIED;
  if (rc == NO_ERROR) rc = CheckWritable(p);
  if (rc != NO_ERROR) {
    errno = ErrnoFor(rc);
    return -1;
  }
  struct stat st;
  bool dir = ::lstat(p.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if ((dir ? ::rmdir(p.host.c_str()) : ::unlink(p.host.c_str())) != 0) return -1;
  ForgetStoredInfo(p);
  return 0;
}

int Os2Rename(std::string_view from, std::string_view to) {
  ResolvedPath a, b;
  APIRET rc = ResolveOs2Path(from, a);
  if (rc == NO_ERROR) rc = ResolveOs2Path(to, b);
  if (rc == NO_ERROR && !a.exists) rc = ERROR_FILE_NOT_FOUND;
  if (rc == NO_ERROR && (a.isRoot || b.isRoot)) rc = ERROR_ACCESS_DENIED;
  // Renaming a loaded module is allowed (that is how one replaces it), but
  // the name it would replace must be free to go.
  if (rc == NO_ERROR && b.exists && b.host != a.host) rc = CheckWritable(b);
  if (rc != NO_ERROR) {
    errno = ErrnoFor(rc);
    return -1;
  }
  if (::rename(a.host.c_str(), b.host.c_str()) != 0) return -1;
  if (b.exists && b.host != a.host) ForgetStoredInfo(b);
  MoveStoredInfo(a, b);
  return 0;
}

APIRET DosSetDefaultDisk(ULONG driveNumber) {
  if (driveNumber < 1 || driveNumber > 26) return ERROR_INVALID_DRIVE;
  char letter = static_cast<char>('A' + driveNumber - 1);
  if (!DriveFolder(letter)) return ERROR_INVALID_DRIVE;
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.currentDrive = letter;
  return NO_ERROR;
}

APIRET DosQueryCurrentDisk(ULONG* driveNumber, ULONG* logicalDriveMap) {
  if (!driveNumber || !logicalDriveMap) return ERROR_INVALID_PARAMETER;
  ULONG map = 0;
  for (const auto& [letter, folder] : CurrentMachine().drives) map |= 1u << (letter - 'A');
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  *driveNumber = static_cast<ULONG>(s.currentDrive - 'A' + 1);
  *logicalDriveMap = map;
  return NO_ERROR;
}

APIRET DosSetCurrentDir(const char* dir) {
  if (!dir) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(dir, p);
  if (rc != NO_ERROR) return rc;
  if (!p.exists || !IsDirectory(p.host)) return ERROR_PATH_NOT_FOUND;
  std::string rel = p.relative;
  for (char& c : rel)
    if (c == '/') c = '\\';
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.currentDirs[p.drive] = rel;
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG driveNumber, char* buffer, ULONG* length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  if (driveNumber > 26) return ERROR_INVALID_DRIVE;
  const Machine& machine = CurrentMachine();
  std::string dir;
  {
    Os2CoreState& s = CoreState();
    std::lock_guard<std::mutex> lock(s.mutex);
    char letter = driveNumber == 0 ? s.currentDrive : static_cast<char>('A' + driveNumber - 1);
    if (!machine.drives.count(letter)) return ERROR_INVALID_DRIVE;
    auto it = s.currentDirs.find(letter);
    if (it != s.currentDirs.end()) dir = it->second;
  }
  ULONG needed = static_cast<ULONG>(dir.size() + 1);
  if (!buffer || *length < needed) {
    *length = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memcpy(buffer, dir.c_str(), needed);
  return NO_ERROR;
}

APIRET DosCreateDir(const char* name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(name, p);
  if (rc != NO_ERROR) return rc;
  if (p.exists) return ERROR_ACCESS_DENIED;
  if (!p.parentExists) return ERROR_PATH_NOT_FOUND;
  if (::mkdir(p.host.c_str(), 0777) != 0) return Os2ErrorFromErrno(errno, p);
  ForgetStoredInfo(p);
  return NO_ERROR;
}

APIRET DosDeleteDir(const char* name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(name, p);
  if (rc != NO_ERROR) return rc;
  if (!p.exists) return ERROR_PATH_NOT_FOUND;
  if (p.isRoot) return ERROR_ACCESS_DENIED;
  struct stat st;
  if (::lstat(p.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (IsCurrentDirectory(p)) return ERROR_CURRENT_DIRECTORY;
  if ((rc = CheckWritable(p)) != NO_ERROR) return rc;
  if (::rmdir(p.host.c_str()) != 0) return Os2ErrorFromErrno(errno, p);
  ForgetStoredInfo(p);
  return NO_ERROR;
}

APIRET DosDelete(const char* name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(name, p);
  if (rc != NO_ERROR) return rc;
  if (!p.exists) return p.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  struct stat st;
  if (::lstat(p.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if ((rc = CheckWritable(p)) != NO_ERROR) return rc;
  if (::unlink(p.host.c_str()) != 0) return Os2ErrorFromErrno(errno, p);
  ForgetStoredInfo(p);
  return NO_ERROR;
}
