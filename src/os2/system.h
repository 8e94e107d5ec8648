// System values and file-system information.
#pragma once
#include "os2/types.h"

constexpr ULONG QSV_MAX_PATH_LENGTH = 1;
constexpr ULONG QSV_BOOT_DRIVE = 5;
constexpr ULONG QSV_VERSION_MAJOR = 11;
constexpr ULONG QSV_VERSION_MINOR = 12;
constexpr ULONG QSV_MAX_COMP_LENGTH = 23;

// Fills ULONGs for indices first..last (buffer has room for bytes / 4).
APIRET DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG bytes);

constexpr ULONG FSIL_ALLOC = 1;
struct FSALLOCATE {
  ULONG idFileSystem;
  ULONG cSectorUnit;
  ULONG cUnit;
  ULONG cUnitAvail;
  USHORT cbSector;
};
// drive: 0 = current, 1 = A:. Unknown drive: ERROR_INVALID_DRIVE.
APIRET DosQueryFSInfo(ULONG drive, ULONG level, void* buffer, ULONG bytes);

constexpr ULONG FERR_DISABLEHARDERR = 0;
constexpr ULONG FERR_ENABLEHARDERR = 1;
APIRET DosError(ULONG flags);  // hard-error pop-ups: nothing to switch on a host
