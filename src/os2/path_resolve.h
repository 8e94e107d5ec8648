// OS/2 path -> a place on the host, the one place where that translation
// happens. The answer holds the folder of the final component open, so what
// a caller then does with the name (open, create, delete, rename, stamp) goes
// through that descriptor and never through a link swapped in afterwards.
#pragma once
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "os2/host_fd.h"
#include "os2/types.h"

// A drive's folder, opened once and kept while the machine stays the same.
struct DriveRoot {
  HostFd fd;            // O_PATH descriptor of the folder
  std::string folder;   // as the machine description names it
  std::string real;     // the same, symlinks resolved
  dev_t dev = 0;
  ino_t ino = 0;
};

struct ResolvedPath {
  char drive = 0;          // 'C'
  std::string driveRoot;   // real host folder of the drive (symlinks resolved)
  std::string host;        // host path: real parent folder + final name
  std::string os2;         // "C:\ZOVA\X.DLL", components as on disk or as written
  std::string relative;    // below the drive root, '/'-separated ("" = root)
  bool exists = false;     // the final component exists (lstat)
  bool parentExists = false;  // every component before the final one is an existing folder
  bool isRoot = false;
  // Where the final component is: its folder, held open (valid when
  // parentExists), and its name there ("." for the drive root).
  HostFd parent;
  std::string leaf;
  // The final place as the lookup saw it (no link followed), when it exists.
  struct stat leafStat {};
  bool haveLeafStat = false;
  std::shared_ptr<const DriveRoot> root;
  int RootFd() const { return root ? root->fd.get() : -1; }
};

// What to do with a link as the final component: kKeep works on the link
// itself (deleting a link deletes the link), kFollow on what it points to.
// Either way the link must lead to an existing place inside the drive.
enum class FinalLink { kKeep, kFollow };

// NO_ERROR, ERROR_INVALID_DRIVE (unknown drive), ERROR_PATH_NOT_FOUND (empty
// path), ERROR_INVALID_NAME (NUL in the path), ERROR_NOT_READY (the drive's
// folder is missing) or ERROR_ACCESS_DENIED (the path would lead out of the
// drive's folder through a link).
APIRET ResolveOs2Path(std::string_view os2Path, ResolvedPath& out,
                      FinalLink finalLink = FinalLink::kKeep);

// The OS/2 return code for a failed host call on a resolved path.
APIRET Os2ErrorFromErrno(int error, const ResolvedPath& path);

// A path that names the final component through its held folder
// ("/proc/self/fd/N/name"), for host calls that take no folder descriptor
// (extended attributes). Falls back to the host path where /proc is missing.
std::string HeldPath(const ResolvedPath& path);
