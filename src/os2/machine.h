// The simulated OS/2 machine: which host folders are drives, the boot drive,
// and the platform facts a Linux host cannot answer by itself.
//
// Described by the INI file named in QUIVOX_MACHINE (paths relative to the
// file's folder); without it a default machine with boot drive C: under the
// user's data folder is created on first use.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os2/types.h"

struct Machine {
  std::string sourceFile;                 // empty for the default machine
  std::map<char, std::string> drives;     // 'C' -> absolute host folder
  char bootDrive = 'C';
  std::map<char, uint64_t> freeSpaceMb;   // [free-space] overrides
  std::vector<std::string> loadedModules; // [modules] loaded, as written
  // [ftp] available: unset = yes when libcurl can be loaded; "library-only"
  // means FTPAPI loads but has no ftpget entry.
  std::optional<bool> ftpAvailable;
  bool ftpEntryMissing = false;
  std::string ftpConnectTo;               // libcurl CONNECT_TO form
  std::string pciSource = "sysfs";        // sysfs | none | absolute device list path
  std::string commandProcessor;           // absolute host path, empty = none
  // Every section and key as read (lower-case names), for settings a
  // subsystem adds later without a new member here.
  std::map<std::string, std::map<std::string, std::string>> sections;
};

// Parses a machine file. On failure returns false with "FILE:LINE: what".
bool LoadMachineFile(const std::string& path, Machine& out, std::string& error);

// The machine in use. The first call loads QUIVOX_MACHINE (or the default
// machine); a malformed file prints its error and ends the process with 1.
const Machine& CurrentMachine();

// Tests and tools: use this machine from now on and reset the layer's
// process-wide state (current drive = boot drive, every current dir = root).
void UseMachine(Machine machine);

// Back to a fresh process on the same machine: current drive = boot drive,
// every current directory = root, no module released, FTPAPI not loaded.
void ResetOs2State();

// Host folder of a drive letter (either case), or nullptr when the machine
// has no such drive.
const std::string* DriveFolder(char letter);

// The default machine's boot drive folder ($XDG_DATA_HOME/quivox/machine/c,
// else ~/.local/share/quivox/machine/c), not created.
std::string DefaultMachineFolder();
