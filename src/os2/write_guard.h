// What stops a file from being deleted, replaced or opened for writing on
// this layer even though we run as root: the read-only attribute, and being a
// module the system has loaded (until DosReplaceModule releases it).
#pragma once
#include <string>
#include <string_view>

#include "os2/path_resolve.h"
#include "os2/types.h"

// NO_ERROR when the path may be changed (also when it does not exist),
// ERROR_SHARING_VIOLATION for a loaded module, ERROR_ACCESS_DENIED for a
// read-only file or folder.
APIRET CheckWritable(const ResolvedPath& path);

// A loaded module's file that this process has not released.
bool IsModuleInUse(const ResolvedPath& path);

// Module names compare without case and without a ".DLL" ending, and only by
// their last component: "C:\OS2\DLL\qrxpmi.dll", "QRXPMI.DLL" and "QRXPMI"
// are the same module.
std::string ModuleKey(std::string_view name);
