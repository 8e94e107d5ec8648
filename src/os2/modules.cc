// Modules. The only module a program can load is FTPAPI; the modules "loaded
// in the system" are the machine description's list, which keeps their files
// busy until DosReplaceModule releases them.
#include "os2/modules.h"

#include <cstring>
#include <mutex>

#include "os2/core_state.h"
#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/machine.h"
#include "os2/path_resolve.h"
#include "os2/write_guard.h"

namespace {

// Handles for [modules] entries are kSystemModuleBase plus the list index plus one, so a list of
// three modules yields 0x10001 to 0x10003. DosQueryProcAddr and DosFreeModule therefore test the
// range (base, base + count], which never includes the base itself.
constexpr HMODULE kFtpApiHandle = 0x46545041;   // "FTPA"
constexpr HMODULE kSystemModuleBase = 0x10000;  // + index in [modules] loaded + 1

// Folds only ASCII a-z to upper case. It is true only when both strings end together, so "FTPGET"
// matches "ftpget" but "ftpgetx" does not.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Loads are counted, so FTPAPI stays loaded until every successful DosLoadModule has been matched
// by a DosFreeModule.
bool FtpApiLoaded() {
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.ftpApiLoads > 0;
}

}  // namespace

APIRET DosLoadModule(char* failName, ULONG failNameLength, const char* moduleName,
                     HMODULE* module) {
  if (!moduleName || !module) return ERROR_INVALID_PARAMETER;
  *module = 0;
  const Machine& machine = CurrentMachine();
  // An explicit [ftp] setting overrides the library probe. When the setting is unset, FTPAPI loads
  // only if libcurl is present. Every successful load returns the same handle and adds one to the
  // count.
  if (ModuleKey(moduleName) == "FTPAPI" &&
      machine.ftpAvailable.value_or(FtpLibraryPresent())) {
    Os2CoreState& s = CoreState();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.ftpApiLoads;
    *module = kFtpApiHandle;
    return NO_ERROR;
  }
  // The module name is cut to failNameLength - 1 characters and always terminated. A zero length
  // leaves the buffer untouched.
  if (failName && failNameLength > 0) {
    std::strncpy(failName, moduleName, failNameLength - 1);
    failName[failNameLength - 1] = '\0';
  }
  return ERROR_MOD_NOT_FOUND;
}

APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, const char* procName, PFN* address) {
  (void)ordinal;  // our FTPAPI exports by name only
  if (!address) return ERROR_INVALID_PARAMETER;
  *address = nullptr;
  // A system module handle exports nothing here, so it gets ERROR_PROC_NOT_FOUND. Any other handle
  // gets ERROR_INVALID_HANDLE, and this includes the FTPAPI handle once every load has been freed.
  if (module != kFtpApiHandle || !FtpApiLoaded()) {
    size_t count = CurrentMachine().loadedModules.size();
    bool systemModule = module > kSystemModuleBase && module <= kSystemModuleBase + count;
    return systemModule ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE;
  }
  // The name is compared case-blind, and ordinal lookup is never used. ftpEntryMissing makes even
  // "ftpget" fail, so the library loads without its entry.
  if (!procName || !SameIgnoringCase(procName, "ftpget") || CurrentMachine().ftpEntryMissing)
    return ERROR_PROC_NOT_FOUND;
  *address = reinterpret_cast<PFN>(&ftpget);
  return NO_ERROR;
}

APIRET DosFreeModule(HMODULE module) {
  if (module == kFtpApiHandle) {
    Os2CoreState& s = CoreState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Once the count is zero, extra frees are refused, so the counter never goes below zero.
    if (s.ftpApiLoads == 0) return ERROR_INVALID_HANDLE;
    --s.ftpApiLoads;
    return NO_ERROR;
  }
  size_t count = CurrentMachine().loadedModules.size();
  // System modules stay loaded whatever a program does with their handles.
  if (module > kSystemModuleBase && module <= kSystemModuleBase + count) return NO_ERROR;
  return ERROR_INVALID_HANDLE;
}

APIRET DosQueryModuleHandle(const char* moduleName, HMODULE* module) {
  if (!moduleName || !module) return ERROR_INVALID_PARAMETER;
  *module = 0;
  std::string key = ModuleKey(moduleName);
  if (key.empty()) return ERROR_MOD_NOT_FOUND;
  const auto& loaded = CurrentMachine().loadedModules;
  // The first match in list order wins, so a name listed twice always gets the lower handle.
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (ModuleKey(loaded[i]) == key) {
      *module = kSystemModuleBase + i + 1;
      return NO_ERROR;
    }
  }
  // The machine's list is searched first, so FTPAPI named in [modules] answers with its system
  // handle and not with the loadable one.
  if (key == "FTPAPI" && FtpApiLoaded()) {
    *module = kFtpApiHandle;
    return NO_ERROR;
  }
  return ERROR_MOD_NOT_FOUND;
}

APIRET DosReplaceModule(const char* oldModule, const char* newModule, const char* backup) {
  if (!oldModule) return ERROR_INVALID_PARAMETER;
  ResolvedPath p;
  APIRET rc = ResolveOs2Path(oldModule, p);
  if (rc != NO_ERROR) return rc;
  // A missing file is reported apart from a missing folder: ERROR_FILE_NOT_FOUND when the parent
  // exists, ERROR_PATH_NOT_FOUND otherwise.
  if (!p.exists) return p.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  // The backup is made before anything is released or overwritten. If the copy fails, the call
  // returns and the module file stays busy.
  if (backup && (rc = DosCopy(oldModule, backup, DCPY_EXISTING)) != NO_ERROR) return rc;
  // The release comes before the new module is copied, because that copy writes to the old file.
  if (IsModuleInUse(p)) {
    Os2CoreState& s = CoreState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.releasedModules.insert(p.host);
  }
  if (newModule) return DosCopy(newModule, oldModule, DCPY_EXISTING);
  return NO_ERROR;
}
