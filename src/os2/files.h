// Files and directories by OS/2 path.
//
// Paths: "C:\A\B", "\A" (root of the current drive), "A\B" (current directory
// of the current drive), "D:A" (current directory of D:). '\' and '/' both
// separate; existing components are found without regard to case, new ones
// keep their case; ".." never climbs above a drive root and nothing (no link,
// no "..") leads out of a drive's host folder.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "os2/types.h"

// Translates an OS/2 path to the host path. False for an unknown drive, an
// empty path or a path that would leave the drive's folder.
bool HostPathOf(std::string_view os2Path, std::string& hostPath);

// The full OS/2 form of a path: drive, root, components ("C:\ZOVA\X.DLL").
// Empty when the drive is unknown.
std::string FullOs2Path(std::string_view os2Path);

// C stdio streams on OS/2 paths (mode as for fopen). nullptr when the path
// cannot be translated or opened; errno EACCES for a read-only file and
// ETXTBSY for a loaded module opened for writing. Os2Remove removes a file or
// an empty folder (like the host's remove), with the same guards.
std::FILE* Os2Fopen(std::string_view os2Path, const char* mode);
int Os2Remove(std::string_view os2Path);                     // 0 on success
// Renaming a loaded module's file is allowed (as on OS/2); replacing a
// read-only or loaded file by a rename is not.
int Os2Rename(std::string_view from, std::string_view to);   // 0 on success
// Raw descriptors (open(2) flags and mode), for callers that want a handle.
int Os2OpenFd(std::string_view os2Path, int flags, int mode = 0666);

// Current drive (1 = A:) and per-drive current directory, process-wide.
APIRET DosSetDefaultDisk(ULONG driveNumber);
APIRET DosQueryCurrentDisk(ULONG* driveNumber, ULONG* logicalDriveMap);
APIRET DosSetCurrentDir(const char* dir);
// Writes the current directory of a drive (0 = current drive) without drive
// and leading backslash ("ZOVA\BIN"), as OS/2 does. *length is the room.
APIRET DosQueryCurrentDir(ULONG driveNumber, char* buffer, ULONG* length);

// Return codes: ERROR_INVALID_DRIVE, ERROR_PATH_NOT_FOUND (a folder on the
// way is missing), ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (exists already,
// read-only, folder not empty, a folder where a file is expected, a link
// that leads out of the drive),
// ERROR_SHARING_VIOLATION (a loaded module), ERROR_CURRENT_DIRECTORY.
APIRET DosCreateDir(const char* name);
APIRET DosDeleteDir(const char* name);
APIRET DosDelete(const char* name);

// Copies a file with its attributes and times. The target is written beside
// itself and renamed into place, so a failed copy leaves an older target as
// it was. Without DCPY_EXISTING an existing target is ERROR_ACCESS_DENIED;
// DCPY_APPEND appends the source's bytes to the target instead. Folders are
// not copied (ERROR_ACCESS_DENIED).
constexpr ULONG DCPY_EXISTING = 0x1;
constexpr ULONG DCPY_APPEND = 0x2;
constexpr ULONG DCPY_FAILEAS = 0x4;  // attributes are always copied
APIRET DosCopy(const char* source, const char* target, ULONG option);
