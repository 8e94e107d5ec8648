/*
 * Keeps the one Os2CoreState of the process and, under its mutex, returns it to a freshly booted
 * drive with nothing else recorded.
 */
#include "os2/core_state.h"

#include "os2/machine.h"

Os2CoreState& CoreState() {
  static Os2CoreState state;
  return state;
}

void ResetOs2State() { ResetCoreStateFor(CurrentMachine().bootDrive); }

void ResetCoreStateFor(char boot) {
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.currentDrive = boot;
  s.currentDirs.clear();
  s.releasedModules.clear();
  s.ftpApiLoads = 0;
}
