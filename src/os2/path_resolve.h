// OS/2 path -> host path, the one place where that translation happens.
#pragma once
#include <string>
#include <string_view>

#include "os2/types.h"

struct ResolvedPath {
  char drive = 0;          // 'C'
  std::string driveRoot;   // real host folder of the drive (symlinks resolved)
  std::string host;        // host path: real parent folder + final name
  std::string os2;         // "C:\ZOVA\X.DLL", components as on disk or as written
  std::string relative;    // below the drive root, '/'-separated ("" = root)
  bool exists = false;     // the final component exists (lstat)
  bool parentExists = false;  // every component before the final one is an existing folder
  bool isRoot = false;
};

// NO_ERROR, ERROR_INVALID_DRIVE (unknown drive), ERROR_PATH_NOT_FOUND (empty
// path), ERROR_INVALID_NAME (NUL in the path) or ERROR_ACCESS_DENIED (the path
// would lead out of the drive's folder through a link).
APIRET ResolveOs2Path(std::string_view os2Path, ResolvedPath& out);

// The OS/2 return code for a failed host call on a resolved path.
APIRET Os2ErrorFromErrno(int error, const ResolvedPath& path);
