// DosQueryPathInfo / DosSetPathInfo at the standard level.
//
// OS/2 dates are local time with two-second steps from 1980 to 2107; host
// times outside that range are clamped to its ends when reported. Setting is
// all or nothing: every field is checked before anything is changed.
#include "os2/pathinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "os2/attr_store.h"
#include "os2/path_resolve.h"

namespace {

// Converts host seconds to OS/2 local date and time. A failed conversion, or any time before 1980
// (tm_year < 80), reports 1 January 1980 00:00:00. Anything after 2107 reports 31 December 2107
// 23:59:58, because 2107 - 1980 = 127 fills the 7-bit year field.
void ToOs2Time(time_t t, FDATE& d, FTIME& tm) {
  struct tm lt {};
  if (!::localtime_r(&t, &lt) || lt.tm_year < 80) {
    d = FdateFromUshort(0);
    d.day = 1;
    d.month = 1;
    tm = FtimeFromUshort(0);
    return;
  }
  if (lt.tm_year > 207) {
    lt = {};
    lt.tm_year = 207;
    lt.tm_mon = 11;
    lt.tm_mday = 31;
    lt.tm_hour = 23;
    lt.tm_min = 59;
    lt.tm_sec = 58;
  }
  d.day = static_cast<USHORT>(lt.tm_mday);
  d.month = static_cast<USHORT>(lt.tm_mon + 1);
  d.year = static_cast<USHORT>(lt.tm_year - 80);
  // The leap second 60 maps to 29, which is 58 seconds. Otherwise seconds are halved and rounded
  // down, so 37 seconds becomes 18 (36 s).
  tm.twosecs = static_cast<USHORT>(lt.tm_sec > 59 ? 29 : lt.tm_sec / 2);
  tm.minutes = static_cast<USHORT>(lt.tm_min);
  tm.hours = static_cast<USHORT>(lt.tm_hour);
}

// Both packed words at 0 is the "leave this time unchanged" marker that DosSetPathInfo and
// Os2StampFile use.
bool IsZero(FDATE d, FTIME t) { return UshortFromFdate(d) == 0 && UshortFromFtime(t) == 0; }

// The table lets February run to 29 days, and the leap test below then rejects the 29th in other
// years. For example, d.year 20 is 2000, a leap year (divisible by 400); d.year 120 is 2100, not a
// leap year. The time fields have spare bits, so hours up to 31 would fit, and they are
// range-checked here.
bool Valid(FDATE d, FTIME t) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1]) return false;
  int year = 1980 + d.year;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (d.month == 2 && d.day == 29 && !leap) return false;
  return t.hours <= 23 && t.minutes <= 59 && t.twosecs <= 29;
}

// With tm_isdst at -1, mktime works out daylight saving itself. Seconds are rebuilt as 2 *
// twosecs, so 29 becomes 58. Nanoseconds stay 0.
timespec ToHostTime(FDATE d, FTIME t) {
  struct tm lt {};
  lt.tm_year = 80 + d.year;
  lt.tm_mon = d.month - 1;
  lt.tm_mday = d.day;
  lt.tm_hour = t.hours;
  lt.tm_min = t.minutes;
  lt.tm_sec = 2 * t.twosecs;
  lt.tm_isdst = -1;
  timespec ts{};
  ts.tv_sec = ::mktime(&lt);
  return ts;
}

// Links at the end are followed (inside the drive); the place found is then
// only ever touched through its held folder, without following its name.
APIRET Resolve(const char* path, ResolvedPath& p, struct stat& st) {
  if (!path) return ERROR_INVALID_PARAMETER;
  // kFollow makes the stat below describe a final link's target inside the drive, not the link
  // itself.
  APIRET rc = ResolveOs2Path(path, p, FinalLink::kFollow);
  if (rc != NO_ERROR) return rc;
  if (!p.exists) return p.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  // The lookup's own stat is reused when it has one; otherwise the name is stated through the held
  // folder without following it.
  if (p.haveLeafStat) {
    st = p.leafStat;
    return NO_ERROR;
  }
  if (::fstatat(p.parent.get(), p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return p.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  return NO_ERROR;
}

// Times go to the host, the creation time and attributes to the store, and
// read-only is mirrored in the host permissions for anyone looking from
// outside.
APIRET Apply(const ResolvedPath& p, const struct stat& st, const timespec times[2],
             StoredOs2Info stored, ULONG attr, bool setCreation, USHORT creationDate,
             USHORT creationTime) {
  // The host times are changed only when at least one of them is not UTIME_OMIT. If that fails,
  // the function returns before the store is written.
  if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) &&
      ::utimensat(p.parent.get(), p.leaf.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return Os2ErrorFromErrno(errno, p);
  stored.hasAttr = true;
  stored.attr = attr;
  if (setCreation) {
    stored.hasCreation = true;
    stored.creationDate = creationDate;
    stored.creationTime = creationTime;
  }
  if (!SaveStoredInfo(p, stored)) return ERROR_ACCESS_DENIED;
  // Directories keep their mode. Setting read-only clears every write bit; clearing it adds only
  // the owner's. For example, 0644 becomes 0444, and clearing it again gives 0644.
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (attr & FILE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (wanted != mode) ::fchmodat(p.parent.get(), p.leaf.c_str(), wanted, AT_SYMLINK_NOFOLLOW);
  }
  return NO_ERROR;
}

}  // namespace

APIRET DosQueryPathInfo(const char* path, ULONG level, void* info, ULONG size) {
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (!info) return ERROR_INVALID_PARAMETER;
  // A buffer smaller than FILESTATUS3 is refused before the path is looked up.
  if (size < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  ResolvedPath p;
  struct stat st;
  if (APIRET rc = Resolve(path, p, st); rc != NO_ERROR) return rc;

  FILESTATUS3 fs{};
  ToOs2Time(st.st_mtim.tv_sec, fs.fdateLastWrite, fs.ftimeLastWrite);
  ToOs2Time(st.st_atim.tv_sec, fs.fdateLastAccess, fs.ftimeLastAccess);
  StoredOs2Info stored = LoadStoredInfo(p);
  if (stored.hasCreation) {
    fs.fdateCreation = FdateFromUshort(stored.creationDate);
    fs.ftimeCreation = FtimeFromUshort(stored.creationTime);
  } else {
    // Nothing recorded: the oldest time the host knows stands in for it.
    time_t oldest = st.st_mtim.tv_sec < st.st_ctim.tv_sec ? st.st_mtim.tv_sec : st.st_ctim.tv_sec;
    ToOs2Time(oldest, fs.fdateCreation, fs.ftimeCreation);
  }
  // Directories report 0 for both sizes. For files, the allocation is the larger of blocks * 512
  // and the size rounded up to the block size; a 5000-byte file with 4096-byte blocks gives at
  // least 8192. Both values are capped at 0xFFFFFFFF.
  if (!S_ISDIR(st.st_mode)) {
    uint64_t sz = static_cast<uint64_t>(st.st_size);
    uint64_t alloc = static_cast<uint64_t>(st.st_blocks) * 512;
    uint64_t block = st.st_blksize > 0 ? static_cast<uint64_t>(st.st_blksize) : 4096;
    uint64_t rounded = (sz + block - 1) / block * block;
    if (alloc < rounded) alloc = rounded;
    fs.cbFile = sz > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(sz);
    fs.cbFileAlloc = alloc > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(alloc);
  }
  fs.attrFile = EffectiveAttributes(p, st, stored);
  std::memcpy(info, &fs, sizeof fs);
  return NO_ERROR;
}

APIRET DosSetPathInfo(const char* path, ULONG level, const void* info, ULONG size, ULONG flags) {
  (void)flags;
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (!info) return ERROR_INVALID_PARAMETER;
  if (size < sizeof(FILESTATUS3)) return ERROR_INSUFFICIENT_BUFFER;
  // The caller's buffer is copied into a local, so info needs no particular alignment.
  FILESTATUS3 fs;
  std::memcpy(&fs, info, sizeof fs);
  ResolvedPath p;
  struct stat st;
  if (APIRET rc = Resolve(path, p, st); rc != NO_ERROR) return rc;

  // Each time pair is validated only when it is not the zero marker. All checks finish before
  // Apply changes anything.
  bool setCreation = !IsZero(fs.fdateCreation, fs.ftimeCreation);
  bool setAccess = !IsZero(fs.fdateLastAccess, fs.ftimeLastAccess);
  bool setWrite = !IsZero(fs.fdateLastWrite, fs.ftimeLastWrite);
  if ((setCreation && !Valid(fs.fdateCreation, fs.ftimeCreation)) ||
      (setAccess && !Valid(fs.fdateLastAccess, fs.ftimeLastAccess)) ||
      (setWrite && !Valid(fs.fdateLastWrite, fs.ftimeLastWrite)))
    return ERROR_INVALID_PARAMETER;

  timespec times[2];
  times[0] = setAccess ? ToHostTime(fs.fdateLastAccess, fs.ftimeLastAccess) : timespec{0, UTIME_OMIT};
  times[1] = setWrite ? ToHostTime(fs.fdateLastWrite, fs.ftimeLastWrite) : timespec{0, UTIME_OMIT};
  // Only the four settable bits are kept; the directory bit and any others are dropped.
  ULONG attr = fs.attrFile & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  return Apply(p, st, times, LoadStoredInfo(p), attr, setCreation,
               UshortFromFdate(fs.fdateCreation), UshortFromFtime(fs.ftimeCreation));
}

APIRET Os2StampFile(const char* path, FDATE date, FTIME time) {
  // A zero stamp sets no time, as DosSetPathInfo reads zeros.
  const bool zero = IsZero(date, time);
  if (!zero && !Valid(date, time)) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  struct stat st;
  if (APIRET rc = Resolve(path, p, st); rc != NO_ERROR) return rc;
  // Last access and last write get the same value; the zero stamp omits both.
  const timespec when = zero ? timespec{0, UTIME_OMIT} : ToHostTime(date, time);
  const timespec times[2] = {when, when};
  // The creation time is about to be replaced: only the attributes are read.
  StoredOs2Info stored = LoadStoredInfo(p, zero ? StoredPart::kAll : StoredPart::kAttributes);
  // The current attributes, reduced to the four settable bits, are written back unchanged.
  ULONG attr = EffectiveAttributes(p, st, stored) &
               (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  return Apply(p, st, times, stored, attr, !zero, UshortFromFdate(date), UshortFromFtime(time));
}
