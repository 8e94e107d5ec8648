/*
 * Decides whether an existing path may be changed. CheckWritable first asks IsModuleInUse, and
 * only then looks at the effective read-only attribute, so a loaded module reports a sharing
 * violation even when it is also read-only. IsModuleInUse matches the file against the machine's
 * loaded modules by ModuleKey, then checks whether this process has released it.
 */
#include "os2/write_guard.h"

#include <sys/stat.h>

#include <mutex>

#include "os2/attr_store.h"
#include "os2/core_state.h"
#include "os2/machine.h"
#include "os2/pathinfo.h"

std::string ModuleKey(std::string_view name) {
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // The drive is stripped after the directory part, so a bare "C:QRXPMI.DLL" with no slash also
  // loses its "C:".
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::string key;
  for (char c : name) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  // Example: "C:\OS2\DLL\qrxpmi.dll" is cut after the last backslash to "qrxpmi.dll", upper-cased
  // to "QRXPMI.DLL", then loses ".DLL" to give "QRXPMI".
  if (key.size() > 4 && key.compare(key.size() - 4, 4, ".DLL") == 0) key.resize(key.size() - 4);
  return key;
}

bool IsModuleInUse(const ResolvedPath& path) {
  if (!path.exists || path.isRoot) return false;
  struct stat st;
  if (!path.parent.valid() || ::fstatat(path.parent.get(), path.leaf.c_str(), &st, 0) != 0 ||
      !S_ISREG(st.st_mode))
    return false;
  std::string key = ModuleKey(path.host);
  bool listed = false;
  for (const std::string& m : CurrentMachine().loadedModules)
    if (ModuleKey(m) == key) listed = true;
  if (!listed) return false;
  Os2CoreState& s = CoreState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Loaded modules are matched by key, but the released set is looked up by the exact host path,
  // under the shared core-state mutex.
  return s.releasedModules.count(path.host) == 0;
}

APIRET CheckWritable(const ResolvedPath& path) {
  if (!path.exists) return NO_ERROR;
  if (IsModuleInUse(path)) return ERROR_SHARING_VIOLATION;
  if (EffectiveAttributes(path) & FILE_READONLY) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}
