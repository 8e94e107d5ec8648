// Standard file information by path: dates, times, sizes, attributes.
//
// Dates and times are OS/2 local time. Attributes and the creation time are
// kept by the layer (see attr_store.h); last write and last access are the
// host's times. A file with FILE_READONLY cannot be deleted or opened for
// writing through this layer until the attribute is cleared.
#pragma once
#include <cstring>

#include "os2/types.h"

struct FDATE {
  USHORT day : 5;    // 1-31
  USHORT month : 4;  // 1-12
  USHORT year : 7;   // years since 1980
};
struct FTIME {
  USHORT twosecs : 5;  // seconds / 2
  USHORT minutes : 6;
  USHORT hours : 5;
};

struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;       // size, 0xFFFFFFFF for files of 4 GiB and more
  ULONG cbFileAlloc;  // bytes allocated
  ULONG attrFile;
};
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2 && sizeof(FILESTATUS3) == 24);

constexpr ULONG FIL_STANDARD = 1;

constexpr ULONG FILE_NORMAL = 0x00;
constexpr ULONG FILE_READONLY = 0x01;
constexpr ULONG FILE_HIDDEN = 0x02;
constexpr ULONG FILE_SYSTEM = 0x04;
constexpr ULONG FILE_DIRECTORY = 0x10;
constexpr ULONG FILE_ARCHIVED = 0x20;

constexpr ULONG DSPI_WRTTHRU = 0x10;  // accepted, nothing to do on a host

// size: room at info, at least sizeof(FILESTATUS3).
APIRET DosQueryPathInfo(const char* path, ULONG level, void* info, ULONG size);
// A creation, last-access or last-write pair whose date and time are both 0
// is left as it is. cbFile and cbFileAlloc are ignored; of attrFile only
// read-only, hidden, system and archived are taken. An impossible date or
// time gives ERROR_INVALID_PARAMETER and changes nothing.
APIRET DosSetPathInfo(const char* path, ULONG level, const void* info, ULONG size, ULONG flags);

// Sets creation, last-access and last-write to one date and time and keeps
// the attributes as they are: DosQueryPathInfo followed by DosSetPathInfo
// with those times, in one lookup of the path.
APIRET Os2StampFile(const char* path, FDATE date, FTIME time);

// The packed 16-bit forms (an archive's DOS time stamp holds the date in
// its high and the time in its low 16 bits).
inline FDATE FdateFromUshort(USHORT v) { FDATE d; std::memcpy(&d, &v, 2); return d; }
inline FTIME FtimeFromUshort(USHORT v) { FTIME t; std::memcpy(&t, &v, 2); return t; }
inline USHORT UshortFromFdate(FDATE d) { USHORT v; std::memcpy(&v, &d, 2); return v; }
inline USHORT UshortFromFtime(FTIME t) { USHORT v; std::memcpy(&v, &t, 2); return v; }
