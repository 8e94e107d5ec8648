// Where the OS/2 attributes and creation time of a file live on the host.
//
// In extended attributes "user.os2.attr" (two hex digits, "21") and
// "user.os2.ctime" ("2024-05-01 12:34:56", the OS/2 local date and time as
// written), so they travel with the file. On a file system without user
// extended attributes they go to one text file per drive, "EA DATA. SF" in
// the drive's root, as OS/2 itself keeps them on FAT: one line per path,
// "<attr|-> <date|-> <time|-> <path below the root>".
#pragma once
#include <sys/stat.h>

#include "os2/path_resolve.h"
#include "os2/types.h"

struct StoredOs2Info {
  bool hasAttr = false;
  ULONG attr = 0;
  bool hasCreation = false;
  USHORT creationDate = 0;  // packed FDATE
  USHORT creationTime = 0;  // packed FTIME
};

enum class StoredPart { kAll, kAttributes };
StoredOs2Info LoadStoredInfo(const ResolvedPath& path, StoredPart part = StoredPart::kAll);
// False when neither place can take the values.
bool SaveStoredInfo(const ResolvedPath& path, const StoredOs2Info& info);
// The sidecar follows deletions and renames (extended attributes do so by
// themselves). A rename moves everything below a renamed folder, too.
void ForgetStoredInfo(const ResolvedPath& path);
void MoveStoredInfo(const ResolvedPath& from, const ResolvedPath& to);

// Effective attributes: the stored ones, else FILE_READONLY for a file
// without the owner's write permission; FILE_DIRECTORY for folders.
ULONG EffectiveAttributes(const ResolvedPath& path);
// The same from what the caller has already read (one pass per file).
ULONG EffectiveAttributes(const ResolvedPath& path, const struct stat& st,
                          const StoredOs2Info& stored);

// Tests: use the sidecar even where extended attributes work.
void ForceAttributeSidecar(bool force);
