// The boot drive letter into the fixed paths and the drive variables.
#include <cstring>
#include <initializer_list>

#include "os2/system.h"
#include "payload/variables.h"
#include "shared/fixed_paths.h"
#include "startup/startup.h"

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

