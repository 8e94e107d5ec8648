// quivox-pack desktop MACHINE.ini: the Workplace Shell objects of a machine
// as a tree, to see what an installation put on the desktop.
#include <cstdio>
#include <string>

#include "command.h"
#include "os2/machine.h"
#include "os2/wps.h"

namespace {

int RunDesktop(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quivox-pack desktop MACHINE.ini\n");
    return 2;
  }
  Machine machine;
  std::string error;
  if (!LoadMachineFile(argv[1], machine, error)) {
    std::fprintf(stderr, "quivox-pack desktop: %s\n", error.c_str());
    return 1;
  }
  UseMachine(machine);
  std::string tree = DesktopTree();
  std::fwrite(tree.data(), 1, tree.size(), stdout);
  return 0;
}

}  // namespace

QUIVOX_PACK_COMMAND(desktop, "desktop", "desktop MACHINE.ini   print the desktop's object tree",
                    RunDesktop);
