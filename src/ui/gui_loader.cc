// Loading the graphical module from memory: its bytes are written to an
// anonymous memory file and opened through /proc, so nothing is unpacked to
// disk and nothing outside the installer's own file can be swapped in.
#include "ui/gui_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "os2/pm/model.h"
#include "os2/pm/resources.h"
#include "ui/headless.h"
#include "ui/operator_script.h"

// Linked in by the installer's own build only; tests run without it.
extern "C" {
extern const unsigned char quivox_gui_module[] __attribute__((weak));
extern const unsigned char quivox_gui_module_end[] __attribute__((weak));
}

// The module calls these in the installer; naming them keeps the linker from
// leaving any of them out of the stub.
[[gnu::used]] static void* const kUsedByModule[] = {
    reinterpret_cast<void*>(&QueryWindowInfo), reinterpret_cast<void*>(&ChildWindows),
    reinterpret_cast<void*>(&ClickControl),    reinterpret_cast<void*>(&TypeText),
    reinterpret_cast<void*>(&SelectItem),      reinterpret_cast<void*>(&OpenRecord),
    reinterpret_cast<void*>(&PressEnter),      reinterpret_cast<void*>(&PressEscape),
    reinterpret_cast<void*>(&RequestClose),    reinterpret_cast<void*>(&SetSystemValue),
    reinterpret_cast<void*>(&WinSetWindowPos), reinterpret_cast<void*>(&WinWindowFromID),
    reinterpret_cast<void*>(&WinQuerySysValue), reinterpret_cast<void*>(&FindProgramImage),
    reinterpret_cast<void*>(&ParseOperatorScript), reinterpret_cast<void*>(&GlobMatch),
    reinterpret_cast<void*>(&DescribeStep),    reinterpret_cast<void*>(&DialogHeading),
    reinterpret_cast<void*>(&WindowName),      reinterpret_cast<void*>(&OperatorCanReach),
};

Presenter* LoadGuiPresenter(std::string* why) {
  (void)kUsedByModule;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    *why = "DISPLAY is not set";
    return nullptr;
  }
  if (!quivox_gui_module || !quivox_gui_module_end || +quivox_gui_module_end <= +quivox_gui_module) {
    *why = "this installer was built without the graphical wizard";
    return nullptr;
  }
  int fd = memfd_create("quivox-gui", MFD_CLOEXEC);
  if (fd < 0) {
    *why = "no memory file for the graphical wizard";
    return nullptr;
  }
  const unsigned char* p = quivox_gui_module;
  size_t left = static_cast<size_t>(quivox_gui_module_end - quivox_gui_module);
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) {
      close(fd);
      *why = "cannot write the graphical wizard to memory";
      return nullptr;
    }
    p += n, left -= static_cast<size_t>(n);
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);
  if (!module) {
    const char* error = dlerror();
    *why = std::string("the graphical wizard cannot be loaded: ") + (error ? error : "?");
    return nullptr;
  }
  using Make = Presenter* (*)(std::string*);
  auto make = reinterpret_cast<Make>(dlsym(module, "QuivoxGuiPresenter"));
  if (!make) {
    *why = "the graphical wizard module has no entry";
    return nullptr;
  }
  // The module stays loaded for the rest of the process.
  return make(why);
}
