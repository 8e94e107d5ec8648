// The layer's process-wide state in one place: current drive, current
// directory per drive, modules released for this process, FTPAPI handles.
// One mutex guards it all; nothing here is held while the disk is touched.
#pragma once
#include <map>
#include <mutex>
#include <set>
#include <string>

struct Os2CoreState {
  std::mutex mutex;
  char currentDrive = 'C';
  // Per drive, the current directory below the root as found on disk
  // ("ZOVA\BIN", empty for the root).
  std::map<char, std::string> currentDirs;
  // Host paths of loaded module files that DosReplaceModule has detached.
  std::set<std::string> releasedModules;
  int ftpApiLoads = 0;  // DosLoadModule("FTPAPI") minus DosFreeModule
};

Os2CoreState& CoreState();

// Resets the state above for a machine booted from this drive letter.
void ResetCoreStateFor(char bootDrive);
