// quivox-pack machine: a sample OS/2 machine to run installers on.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "pack/machine_writer.h"

namespace {
// Accepts only a whole, non-negative decimal string: "12a", "" and "-1" all return false and leave
// value untouched.
bool Number(const char* text, int64_t& value) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < 0) return false;
  value = v;
  return true;
}

int Machine(int argc, char** argv) {
  const char* usage =
      "usage: quivox-pack machine DIR [--boot C] [--os2 4.5] [--fixpak N] [--fpk N]\n"
      "                               [--no-level] [--free-mb N] [--installed]\n"
      "                               [--loaded MODULE]... [--ftp yes|no|library-only]\n";
  std::string dir;
  SampleMachine m;
  // Flags without a value are matched first, then the first positional argument as DIR. Every
  // other argument must be an option followed by a value.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool ok = true;
    if (arg == "--installed") {
      m.productInstalled = true;
    } else if (arg == "--no-level") {
      m.systemLevelFile = false;
    } else if (arg[0] != '-' && dir.empty()) {
      dir = arg;
    } else if (i + 1 >= argc) {
      // An option given as the last argument has no value and is reported as bad.
      ok = false;
    } else {
      const char* value = argv[++i];
      int64_t n = 0;
      if (arg == "--boot") {
        // The boot drive must be exactly one letter. The value is stored even when it is bad, but
        // ok being false stops the command before it is used.
        ok = std::strlen(value) == 1 && std::isalpha(static_cast<unsigned char>(value[0]));
        m.bootDrive = value[0];
      } else if (arg == "--os2") {
        ok = ParseOs2Version(value, m.version);
      } else if (arg == "--fixpak" || arg == "--fpk") {
        // Both options accept levels from 0 to 999; --fixpak sets fixPak and --fpk sets
        // fixPakFileLevel.
        ok = Number(value, n) && n <= 999;
        (arg == "--fixpak" ? m.fixPak : m.fixPakFileLevel) = static_cast<int>(n);
      } else if (arg == "--free-mb") {
        ok = Number(value, n);
        m.freeMb = n;
      } else if (arg == "--loaded") {
        // Repeatable: each --loaded adds one module.
        m.loadedModules.push_back(value);
      } else if (arg == "--ftp") {
        // The value is stored as given; yes|no|library-only is not checked here.
        m.ftp = value;
      } else {
        ok = false;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "quivox-pack machine: bad argument \"%s\"\n%s", arg.c_str(), usage);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string error;
  if (!WriteSampleMachine(dir, m, error)) {
    std::fprintf(stderr, "quivox-pack machine: %s\n", error.c_str());
    return 1;
  }
  // The OS/2 level is printed as two hex digits, as stored in m.version.
  std::printf("%s/machine.ini: boot drive %c:, OS/2 level 0x%02X FixPak %d%s\n", dir.c_str(),
              m.bootDrive, m.version, m.fixPak, m.systemLevelFile ? "" : " (no level file)");
  return 0;
}
}  // namespace

QUIVOX_PACK_COMMAND(machine, "machine",
                    "machine DIR [--boot C] [--os2 4.5] [--fixpak N] [--free-mb N] ...", Machine);
