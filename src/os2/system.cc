// System values and allocation information.
//
// The machine answers as an OS/2 Warp 4 with the convenience pack level
// (20.45) would; the boot drive comes from the machine description and the
// memory figures from the host. Free space is the host's, unless the machine
// description overrides it for a drive, in which case the units are chosen
// so that units x sectors x bytes / 1048576 gives the override exactly.
#include "os2/system.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>

#include "os2/core_state.h"
#include "os2/machine.h"

namespace {

constexpr ULONG kLastIndex = QSV_MAX_COMP_LENGTH;

ULONG Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(v); }

ULONG SysValue(ULONG index) {
  struct sysinfo si {};
  switch (index) {
    case QSV_MAX_PATH_LENGTH: return 260;
    case 2: return 16;   // text sessions
    case 3: return 16;   // PM sessions
    case 4: return 240;  // DOS sessions
    case QSV_BOOT_DRIVE: return static_cast<ULONG>(CurrentMachine().bootDrive - 'A' + 1);
    case 6: return 1;    // dynamic priority variation on
    case 7: return 3;    // max wait, seconds
    case 8: return 32;   // min time slice, ms
    case 9: return 248;  // max time slice, ms
    case 10: return 4096;  // page size
    case QSV_VERSION_MAJOR: return 20;
    case QSV_VERSION_MINOR: return 45;
    case 13: return 0;   // revision
    case 14: {           // milliseconds since start
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
      return static_cast<ULONG>(ms.count());
    }
    case 15: return static_cast<ULONG>(static_cast<uint64_t>(std::time(nullptr)));
    case 16: return static_cast<ULONG>(static_cast<uint64_t>(std::time(nullptr)) >> 32);
    case 17:  // total physical memory
      ::sysinfo(&si);
      return Clamp32(static_cast<uint64_t>(si.totalram) * si.mem_unit);
    case 18: return 4u << 20;  // resident memory of the system
    case 19:  // memory available for allocation
      ::sysinfo(&si);
      return Clamp32(static_cast<uint64_t>(si.freeram) * si.mem_unit);
    case 20: return 512u << 20;  // private memory a process may allocate
    case 21: return 256u << 20;  // shared memory
    case 22: return 310;  // timer interval, tenths of a millisecond
    case QSV_MAX_COMP_LENGTH: return 255;
    default: return 0;
  }
}

}  // namespace

APIRET DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG bytes) {
  if (!buffer || first < 1 || last > kLastIndex || first > last) return ERROR_INVALID_PARAMETER;
  ULONG count = last - first + 1;
  if (bytes < count * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  for (ULONG i = 0; i < count; ++i) {
    ULONG v = SysValue(first + i);
    std::memcpy(static_cast<char*>(buffer) + i * sizeof(ULONG), &v, sizeof v);
  }
  return NO_ERROR;
}

APIRET DosQueryFSInfo(ULONG drive, ULONG level, void* buffer, ULONG bytes) {
  if (drive > 26) return ERROR_INVALID_DRIVE;
  const Machine& machine = CurrentMachine();
  char letter;
  if (drive == 0) {
    Os2CoreState& s = CoreState();
    std::lock_guard<std::mutex> lock(s.mutex);
    letter = s.currentDrive;
  } else {
    letter = static_cast<char>('A' + drive - 1);
  }
  auto folder = machine.drives.find(letter);
  if (folder == machine.drives.end()) return ERROR_INVALID_DRIVE;
  if (level != FSIL_ALLOC) return ERROR_INVALID_LEVEL;
  // The OS/2 structure is packed: four ULONGs and a USHORT, 18 bytes.
  constexpr ULONG kPackedSize = 4 * sizeof(ULONG) + sizeof(USHORT);
  if (!buffer || bytes < kPackedSize) return ERROR_BUFFER_OVERFLOW;

  struct statvfs vfs {};
  if (::statvfs(folder->second.c_str(), &vfs) != 0) return ERROR_NOT_READY;
  uint64_t unitBytes = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  uint64_t totalBytes = static_cast<uint64_t>(vfs.f_blocks) * unitBytes;
  uint64_t availBytes = static_cast<uint64_t>(vfs.f_bavail) * unitBytes;

  FSALLOCATE fs{};
  fs.idFileSystem = 0;
  fs.cbSector = 512;
  auto override = machine.freeSpaceMb.find(letter);
  if (override != machine.freeSpaceMb.end()) {
    uint64_t mb = override->second;
    // 4 KiB units while they fit 32 bits, else 1 MiB units; either is exact.
    ULONG sectorsPerUnit = mb * 256 <= 0xFFFFFFFFull ? 8 : 2048;
    uint64_t unit = uint64_t(sectorsPerUnit) * 512;
    fs.cSectorUnit = sectorsPerUnit;
    fs.cUnitAvail = static_cast<ULONG>(mb * (1048576 / unit));
    uint64_t total = totalBytes / unit;
    fs.cUnit = Clamp32(total < fs.cUnitAvail ? fs.cUnitAvail : total);
  } else {
    // Grow the unit until the counts fit 32 bits (drives of many terabytes).
    uint64_t sectorsPerUnit = unitBytes >= 512 ? unitBytes / 512 : 1;
    while (totalBytes / (sectorsPerUnit * 512) > 0xFFFFFFFFull) sectorsPerUnit *= 2;
    fs.cSectorUnit = Clamp32(sectorsPerUnit);
    fs.cUnit = Clamp32(totalBytes / (sectorsPerUnit * 512));
    fs.cUnitAvail = Clamp32(availBytes / (sectorsPerUnit * 512));
  }
  std::memcpy(buffer, &fs, kPackedSize);
  return NO_ERROR;
}

APIRET DosError(ULONG) { return NO_ERROR; }
