// Files, folders, current drive and current directories on OS/2 paths.
// Every call resolves its path once (path_resolve.cc) and then works through
// the folder the answer holds open, with *at calls that never follow the
// final name: a link swapped in after the lookup makes the call fail instead
// of leading out of the drive. The read-only attribute and loaded modules are
// checked here because the host, running us as root, would not stop anything.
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

// Return codes become the errno the fopen-style calls below report; any code not listed, the
// not-found ones included, becomes ENOENT.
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

// fopen's mode as open(2) flags; -1 for a mode fopen would refuse.
int FlagsForMode(const char* mode) {
  int flags;
  // Only the first letter picks the base flags, so an empty mode gives -1; later '+' means
  // read-write and 'x' adds O_EXCL, other letters such as 'b' are ignored. Example: "wx" gives
  // O_CREAT|O_TRUNC|O_EXCL|O_WRONLY.
  switch (mode[0]) {
    case 'r': flags = 0; break;
    case 'w': flags = O_CREAT | O_TRUNC; break;
    case 'a': flags = O_CREAT | O_APPEND; break;
    default: return -1;
  }
  bool update = false;
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+') update = true;
    if (*m == 'x') flags |= O_EXCL;
  }
  if (update) return flags | O_RDWR;
  return flags | (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
}

// Truncation counts as writing even with O_RDONLY, because it destroys the contents, so such an
// open still meets the read-only check.
bool Writes(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC); }

// Only a-z change, so names that differ in bytes above 0x7F stay different.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The current directory of the path's drive is this very folder.
bool IsCurrentDirectory(const ResolvedPath& p) {
  // Stored current directories use backslashes, so the resolved path is converted first; an empty
  // relative path (the root) never matches, and callers refuse the root through isRoot.
  std::string rel = p.relative;
  for (char& c : rel)
    if (c == '/') c = '\\';
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.currentDirs.find(p.drive);
  return it != s.currentDirs.end() && !rel.empty() && UpperAscii(it->second) == UpperAscii(rel);
}

// Follows a final link (flags 0), so a link to a folder counts as a folder here, unlike StatLeaf.
bool IsDirectory(const ResolvedPath& p) {
  struct stat st;
  return p.parent.valid() && ::fstatat(p.parent.get(), p.leaf.c_str(), &st, 0) == 0 &&
         S_ISDIR(st.st_mode);
}

// The final component as it is, link or not.
bool StatLeaf(const ResolvedPath& p, struct stat& st) {
  // Reuses the stat the lookup already took instead of asking the host again.
  if (p.haveLeafStat) {
    st = p.leafStat;
    return true;
  }
  return p.parent.valid() &&
         ::fstatat(p.parent.get(), p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens the resolved file for the flags (open(2)), after the layer's checks.
int OpenResolved(std::string_view os2Path, int flags, int mode) {
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(os2Path, p, FinalLink::kFollow);
  // Only opens that can change the file meet CheckWritable; any refusal reaches the caller as -1
  // with errno from ErrnoFor.
  if (rc == NO_ERROR && Writes(flags)) rc = CheckWritable(p);
  if (rc == NO_ERROR && !p.parentExists) rc = ERROR_PATH_NOT_FOUND;
  if (rc != NO_ERROR) {
    errno = ErrnoFor(rc);
    return -1;
  }
  // Our descriptors must not leak into the programs the installer starts.
  int fd = ::openat(p.parent.get(), p.leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  // A descriptor for a name the lookup found absent means this open created it, so attributes
  // still stored under that name from an earlier file are dropped.
  if (fd >= 0 && !p.exists) {
    ForgetStoredInfo(p);
  }
  return fd;
}

}  // namespace

// False, with hostPath untouched, when the OS/2 path does not resolve.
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
  const int flags = mode ? FlagsForMode(mode) : -1;
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = OpenResolved(os2Path, flags, 0666);
  if (fd < 0) return nullptr;
  // fdopen gets the same mode the flags came from; on failure the descriptor is closed here and
  // errno restored, since close may change it.
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

int Os2OpenFd(std::string_view os2Path, int flags, int mode) {
  return OpenResolved(os2Path, flags, mode);
}

// Removes a file or an empty folder alike; the root and the current directory of its drive are
// refused with EACCES before anything is touched.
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
  // StatLeaf does not follow links, so a link to a folder is removed as a link, not with
  // AT_REMOVEDIR.
  bool dir = StatLeaf(p, st) && S_ISDIR(st.st_mode);
  if (::unlinkat(p.parent.get(), p.leaf.c_str(), dir ? AT_REMOVEDIR : 0) != 0) return -1;
  ForgetStoredInfo(p);
  return 0;
}

int Os2Rename(std::string_view from, std::string_view to) {
  ResolvedPath a, b;
  APIRET rc = ResolveOs2Path(from, a);
  if (rc == NO_ERROR) rc = ResolveOs2Path(to, b);
  if (rc == NO_ERROR && !a.exists) rc = ERROR_FILE_NOT_FOUND;
  if (rc == NO_ERROR && !b.parentExists) rc = ERROR_PATH_NOT_FOUND;
  if (rc == NO_ERROR && (a.isRoot || b.isRoot)) rc = ERROR_ACCESS_DENIED;
  // Renaming a loaded module is allowed (that is how one replaces it), but
  // the name it would replace must be free to go.
  if (rc == NO_ERROR && b.exists && b.host != a.host) rc = CheckWritable(b);
  if (rc != NO_ERROR) {
    errno = ErrnoFor(rc);
    return -1;
  }
  if (::renameat(a.parent.get(), a.leaf.c_str(), b.parent.get(), b.leaf.c_str()) != 0) return -1;
  // Skipped when both names are one host path; otherwise the replaced target's stored attributes
  // go first and only then are the source's moved onto that name, so the move is not erased.
  if (b.exists && b.host != a.host) ForgetStoredInfo(b);
  MoveStoredInfo(a, b);
  return 0;
}

APIRET DosSetDefaultDisk(ULONG driveNumber) {
  // Drive numbers start at 1 for A, so 3 gives 'C'; a letter without a folder on this machine is
  // refused, and current directories stay as they are.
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
  // Bit 0 stands for A, so drives C and D give 0x0C; the drive list is read before the lock is
  // taken.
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
  APIRET rc = ResolveOs2Path(dir, p, FinalLink::kFollow);
  if (rc != NO_ERROR) return rc;
  // The final link was followed, so a link to a folder may become current; only this drive's entry
  // changes, the current drive stays.
  if (!p.exists || !IsDirectory(p)) return ERROR_PATH_NOT_FOUND;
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
    // Drive 0 means the current drive; a drive with no recorded directory answers its root as an
    // empty string.
    char letter = driveNumber == 0 ? s.currentDrive : static_cast<char>('A' + driveNumber - 1);
    if (!machine.drives.count(letter)) return ERROR_INVALID_DRIVE;
    auto it = s.currentDirs.find(letter);
    if (it != s.currentDirs.end()) dir = it->second;
  }
  // Room for the terminator too: "ZOVA\BIN" needs 9 and the root 1; a null or short buffer gets
  // that size back with ERROR_BUFFER_OVERFLOW.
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
  if (::mkdirat(p.parent.get(), p.leaf.c_str(), 0777) != 0) return Os2ErrorFromErrno(errno, p);
  // The new folder must not inherit attributes stored under its name by an earlier entry.
  ForgetStoredInfo(p);
  return NO_ERROR;
}

APIRET DosDeleteDir(const char* name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(name, p);
  if (rc != NO_ERROR) return rc;
  // The order of these checks decides the error a caller sees: missing, root, not a folder (a link
  // included, as StatLeaf does not follow it), current directory, then the write check; a folder
  // that is not empty fails in unlinkat.
  if (!p.exists) return ERROR_PATH_NOT_FOUND;
  if (p.isRoot) return ERROR_ACCESS_DENIED;
  struct stat st;
  if (!StatLeaf(p, st) || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (IsCurrentDirectory(p)) return ERROR_CURRENT_DIRECTORY;
  if ((rc = CheckWritable(p)) != NO_ERROR) return rc;
  if (::unlinkat(p.parent.get(), p.leaf.c_str(), AT_REMOVEDIR) != 0)
    return Os2ErrorFromErrno(errno, p);
  ForgetStoredInfo(p);
  return NO_ERROR;
}

APIRET DosDelete(const char* name) {
  if (!name) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(name, p);
  if (rc != NO_ERROR) return rc;
  // A missing parent folder gives ERROR_PATH_NOT_FOUND, a missing file in an existing folder
  // ERROR_FILE_NOT_FOUND.
  if (!p.exists) return p.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  struct stat st;
  // Folders are refused, but a link is deleted itself since StatLeaf does not follow it; if the
  // stat fails the unlink is still tried.
  if (StatLeaf(p, st) && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if ((rc = CheckWritable(p)) != NO_ERROR) return rc;
  if (::unlinkat(p.parent.get(), p.leaf.c_str(), 0) != 0) return Os2ErrorFromErrno(errno, p);
  ForgetStoredInfo(p);
  return NO_ERROR;
}
