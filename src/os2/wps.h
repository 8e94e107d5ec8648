// The Workplace Shell's object store, kept as a readable text file on the boot
// drive (X:\OS2\WPSOBJ.INI). The system's standard objects (<WP_DESKTOP>,
// <WP_OS2SYS>, <WP_CONFIG>, <WP_SYSTEM>, ...) exist from the start and are not
// stored. An object's location is an object id of a folder or the OS/2 path
// of an existing directory.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "os2/types.h"

using HOBJECT = ULONG;

constexpr ULONG CO_FAILIFEXISTS = 0;
constexpr ULONG CO_REPLACEIFEXISTS = 1;
constexpr ULONG CO_UPDATEIFEXISTS = 2;

// The handle of the new (or updated) object, 0 when the shell refuses: class
// unknown or empty, location missing or not a folder, a shadow without an
// existing SHADOWID target, an object id in use with CO_FAILIFEXISTS, or the
// store cannot be written.
HOBJECT WinCreateObject(const char* className, const char* title, const char* setup,
                        const char* location, ULONG flags);

// Empty when this thread's last WinCreateObject did not fail for want of
// writing the store; else why the store could not be written ("No space
// left on device"). Tells a full disk apart from a refused object.
std::string WpsLastSaveError();

struct WpsObject {
  HOBJECT handle = 0;
  std::string className;
  std::string title;
  std::string location;
  std::string objectId;  // with its angle brackets; empty when none
  std::vector<std::pair<std::string, std::string>> setup;  // KEY, value (OBJECTID kept apart)
  bool standard = false;  // one of the system's own objects
};

// Standard objects first, then the stored ones in creation order.
std::vector<WpsObject> DesktopObjects();
// The OS/2 path of the store on the current machine's boot drive.
std::string WpsStorePath();
// The objects as an indented tree below the desktop (and below folder paths).
std::string DesktopTree();
