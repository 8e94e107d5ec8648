// Paths fixed in the program, stored with drive C and given the boot drive
// letter at start-up.
#pragma once

extern char ConfigSysPath[];      // "C:\CONFIG.SYS"
extern char ConfigBackupPath[];   // "C:\CONFIG.QRX"
extern char InstallLogPath[];     // "C:\OS2\INSTALL\QXINST.LOG"
extern char DriverFilePath[];     // "C:\OS2\DRIVERS\ZOVA\GRAPHICS.BPD"

// Drive C again in every fixed path (tests).
void ResetFixedPaths();
