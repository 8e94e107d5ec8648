// OS/2 path translation on arbitrary bytes: never a crash, never a host path
// outside the drive's folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os2/files.h"
#include "os2/machine.h"
#include "os2/path_resolve.h"
#include "os2/pathinfo.h"

namespace {

// Removes the whole temporary tree at exit, ignoring errors.
struct TempRoot {
  std::string path;
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Builds drive C in a fresh folder with two links, "out" leading outside the drive folder and "in"
// staying inside it, so resolution through links meets the escape check; called only once, through
// a static.
std::string SetUpMachine() {
  static TempRoot temp;
  char tmpl[] = "/tmp/quivox-path-fuzz-XXXXXX";
  std::string root = ::mkdtemp(tmpl);
  temp.path = root;
  std::filesystem::create_directories(root + "/c/Zova/Bin");
  std::filesystem::create_directories(root + "/outside");
  std::filesystem::create_symlink(root + "/outside", root + "/c/out");
  std::filesystem::create_symlink(root + "/c/Zova", root + "/c/in");
  Machine m;
  m.drives['C'] = root + "/c";
  m.bootDrive = 'C';
  UseMachine(m);
  return root + "/c";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string drive = SetUpMachine();
  std::string path(reinterpret_cast<const char*>(data), size);
  ResolvedPath p;
  if (ResolveOs2Path(path, p) == NO_ERROR) {
    // An accepted path must be the drive folder itself or lie below it, and its OS/2 form must
    // start with C:\.
    if (p.host != drive && p.host.rfind(drive + "/", 0) != 0) __builtin_trap();
    if (p.os2.rfind("C:\\", 0) != 0) __builtin_trap();
  }
  // DosQueryPathInfo takes a C string, so inputs holding a NUL are skipped; its result is ignored,
  // and the call only has to return without crashing.
  if (path.find('\0') == std::string::npos) {
    FILESTATUS3 fs;
    DosQueryPathInfo(path.c_str(), FIL_STANDARD, &fs, sizeof fs);
  }
  return 0;
}
