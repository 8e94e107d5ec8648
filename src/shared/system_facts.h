// Facts of the machine the wizard and the start-up checks both ask for.
#pragma once
#include "os2/types.h"

// Boot drive number (1 = A:) as the system reports it; 0 when unknown.
ULONG BootDriveNumber();
// Whole free megabytes of a drive (1 = A:), 0 when it cannot be asked.
ULONG FreeMegabytes(ULONG drive);
// 1 when the product's presentation driver module is loaded.
int DriverModuleLoaded();
