// Facts of the machine the wizard and the start-up checks both ask for: the
// boot drive, free space and whether the product's driver module is loaded.
#include "shared/system_facts.h"

#include "os2/modules.h"
#include "os2/system.h"

ULONG BootDriveNumber() {
  ULONG drive = 0;
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR) return 0;
  return drive;
}

ULONG FreeMegabytes(ULONG drive) {
  FSALLOCATE allocation{};
  DosError(FERR_DISABLEHARDERR);
  const APIRET rc = DosQueryFSInfo(drive, FSIL_ALLOC, &allocation, sizeof allocation);
  DosError(FERR_ENABLEHARDERR);
  if (rc != NO_ERROR) return 0;
  const double megabytes = static_cast<double>(allocation.cUnitAvail) * allocation.cSectorUnit *
                           allocation.cbSector / 1048576.0;
  return megabytes >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<ULONG>(megabytes);
}

int DriverModuleLoaded() {
  HMODULE module = 0;
  return DosQueryModuleHandle("QRXPMI.DLL", &module) == NO_ERROR ? 1 : 0;
}
