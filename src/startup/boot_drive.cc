// Boot drive, free space and the loaded-module test.
#include <cstring>
#include <initializer_list>

#include "os2/modules.h"
#include "os2/system.h"
#include "payload/variables.h"
#include "shared/fixed_paths.h"
#include "startup/startup.h"

ULONG BootDriveNumber() {
  ULONG drive = 0;
  if (DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &drive, sizeof drive) != NO_ERROR) return 0;
  return drive;
}

APIRET ApplyBootDrive() {
  ULONG values[QSV_MAX_COMP_LENGTH - QSV_MAX_PATH_LENGTH + 1] = {};
  const APIRET rc = DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_COMP_LENGTH, values, sizeof values);
  const ULONG boot = values[QSV_BOOT_DRIVE - QSV_MAX_PATH_LENGTH];
  // Without a sane answer the paths keep drive C rather than a made-up letter.
  if (rc != NO_ERROR || boot < 1 || boot > 26) return rc;
  const char letter = static_cast<char>('A' + boot - 1);

  for (char* path : {ConfigSysPath, ConfigBackupPath, InstallLogPath, DriverFilePath})
    path[0] = letter;
  // An empty base directory becomes the bare letter: its first character is
  // the only one there is to set.
  char installPath[4] = {};
  std::strncpy(installPath, VariableValue("%INSTALLPATH%"), sizeof installPath - 1);
  installPath[0] = letter;
  SetVariable("%INSTALLPATH%", installPath);
  const char bootDrive[2] = {letter, '\0'};
  SetVariable("%BOOTDRIVE%", bootDrive);
  return rc;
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
