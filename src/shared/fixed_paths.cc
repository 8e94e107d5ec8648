/*
 * Holds the four fixed paths with drive C; ResetFixedPaths puts 'C' back as each path's first
 * character.
 */
#include "shared/fixed_paths.h"

#include <initializer_list>

char ConfigSysPath[] = "C:\\CONFIG.SYS";
char ConfigBackupPath[] = "C:\\CONFIG.QRX";
char InstallLogPath[] = "C:\\OS2\\INSTALL\\QXINST.LOG";
char DriverFilePath[] = "C:\\OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD";

void ResetFixedPaths() {
  for (char* path : {ConfigSysPath, ConfigBackupPath, InstallLogPath, DriverFilePath})
    path[0] = 'C';
}
