// Start-up: the checks before the wizard, and the wizard loop.
#pragma once
#include <string>

#include "os2/types.h"
#include "shared/system_facts.h"

// Start-up limits in megabytes of 1048576 bytes.
constexpr ULONG kRequiredFreeMb = 15;
constexpr ULONG kRequiredFreeMbWhenInstalled = 4;
// QueryOsLevel's answer when the system level file cannot be read.
constexpr LONG kUnknownOsLevel = 0x45;

// Version byte in bits 0-7 (a signed byte widened), FixPak number from bit 16
// up; read from the boot drive's level files.
LONG QueryOsLevel();
// The boot drive letter into the fixed paths, %INSTALLPATH% and %BOOTDRIVE%.
APIRET ApplyBootDrive();

// Host path of the program's own file: the first argument as given, or found
// on PATH as a shell would when it has no slash.
std::string OwnFilePath(const char* argv0);

// The whole program: checks, payload, wizard loop. Returns the exit code;
// refusals end the process at once.
int RunInstaller(int argc, char** argv);
