// This host's PCI configuration space, as Linux shows it in sysfs.
//
// OS/2 knows one PCI segment, so only domain 0 is offered. Without root the
// kernel shows just the first 64 bytes of each function; that is the whole
// header the installer reads, and the rest reads as zero. A host without a
// PCI bus at all has no sysfs folder: that is a machine without a PCI BIOS.
// Reading a function's configuration file costs about 0.1 ms per dword on a
// virtual machine, so only the 64-byte header is read when the bus is
// loaded; the rest when a request asks for it (ReadPciSysfsTail).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os2/oemhlp.h"

namespace {

// "DDDD:BB:DD.F" with hex fields, as the kernel names functions.
bool ParseFunctionName(const char* name, ULONG& domain, ULONG& bus, ULONG& device,
                       ULONG& function) {
  static const char kForm[] = "xxxx:xx:xx.x";
  for (size_t i = 0; i < sizeof kForm; ++i) {
    bool ok = kForm[i] == 'x' ? std::isxdigit(static_cast<unsigned char>(name[i])) != 0
                              : name[i] == kForm[i];
    if (!ok) return false;
  }
  unsigned d, b, v, f;
  if (std::sscanf(name, "%4x:%2x:%2x.%1x", &d, &b, &v, &f) != 4 || v > 0x1F || f > 7) return false;
  domain = d, bus = b, device = v, function = f;
  return true;
}

}  // namespace

bool LoadPciSysfs(const std::string& folder, PciBus& out, std::string& error) {
  out = PciBus{};
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    if (errno == ENOENT) {
      out.biosPresent = false;
      return true;
    }
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  while (dirent* entry = readdir(dir)) {
    ULONG domain, bus, device, function;
    if (!ParseFunctionName(entry->d_name, domain, bus, device, function) || domain != 0) continue;
    std::string path = folder + "/" + entry->d_name + "/config";
    int config = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (config < 0) continue;  // a function we may not look at is not there for us
    PciFunctionSpace f;
    ssize_t got = ::pread(config, f.config.data(), 64, 0);
    ::close(config);
    if (got < 4) continue;
    f.configFile = path;
    f.tailRead = got < 64;  // a short header has no more behind it
    f.bus = static_cast<UCHAR>(bus);
    f.device = static_cast<UCHAR>(device);
    f.function = static_cast<UCHAR>(function);
    out.functions.push_back(f);
  }
  closedir(dir);
  return true;
}

void ReadPciSysfsTail(const PciFunctionSpace& f) {
  if (f.tailRead) return;
  f.tailRead = true;
  int config = ::open(f.configFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (config < 0) return;
  ssize_t got = ::pread(config, f.config.data() + 64, f.config.size() - 64, 64);
  (void)got;  // what could not be read stays zero, as without root
  ::close(config);
}
