// The PCI services of OEMHLP$: which bus answers, and the two requests.
//
// A driver answers from live hardware, so the source is read again at every
// open; nothing is cached between opens. Only the two PCI subfunctions the
// installer sends exist here; configuration writes and the find-device
// services are refused like any unknown request, so a program can never
// change a host device through us.
#include "os2/oemhlp.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "os2/devices.h"
#include "os2/machine.h"

namespace {

struct OemhlpState {
  std::optional<std::string> source;
  std::optional<PciBus> bus;
};
OemhlpState state;

const char* const kSysfsFolder = "/sys/bus/pci/devices";

APIRET LoadFromSource(const std::string& source, PciBus& out) {
  if (!strcasecmp(source.c_str(), "none")) return ERROR_FILE_NOT_FOUND;
  std::string error;
  bool loaded = !strcasecmp(source.c_str(), "sysfs") ? LoadPciSysfs(kSysfsFolder, out, error)
                                                     : LoadPciDeviceList(source, out, error);
  if (loaded) return NO_ERROR;
  // The installer shows no error for a missing adapter, so a broken source
  // must at least be visible to whoever set up the machine.
  std::fprintf(stderr, "quivox: PCI source %s\n", error.c_str());
  return ERROR_OPEN_FAILED;
}

bool Fits(ULONG have, ULONG need) { return have >= need; }

}  // namespace

UCHAR LastBusOf(const PciBus& bus) {
  if (bus.lastBus >= 0) return static_cast<UCHAR>(bus.lastBus);
  UCHAR last = 0;
  for (const PciFunctionSpace& f : bus.functions)
    if (f.bus > last) last = f.bus;
  return last;
}

ULONG ReadBusConfig(const PciBus& bus, UCHAR busNumber, UCHAR devfn, UCHAR offset, UCHAR size) {
  const UCHAR device = devfn >> 3, function = devfn & 7;
  for (const PciFunctionSpace& f : bus.functions) {
    if (f.bus != busNumber || f.device != device) continue;
    if (!f.allFunctions && f.function != function) continue;
    if (offset + size > 64) ReadPciSysfsTail(f);
    ULONG value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | f.config[(offset + i) & 0xFF];
    return value;
  }
  return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
}

APIRET LoadCurrentPciBus(PciBus& out) {
  out = PciBus{};
  if (state.bus) {
    out = *state.bus;
    return NO_ERROR;
  }
  return LoadFromSource(state.source ? *state.source : CurrentMachine().pciSource, out);
}

APIRET OemhlpIOCtl(const PciBus& bus, ULONG category, ULONG function, void* params,
                   ULONG paramsMax, ULONG* paramsLength, void* data, ULONG dataMax,
                   ULONG* dataLength) {
  if (category != IOCTL_OEMHLP) return ERROR_INVALID_CATEGORY;
  if (function != OEMHLP_PCI) return ERROR_BAD_COMMAND;
  if (!params || !Fits(paramsMax, 1)) return ERROR_INVALID_PARAMETER;
  auto* p = static_cast<const UCHAR*>(params);
  auto* d = static_cast<UCHAR*>(data);
  const UCHAR subfunction = p[0];
  if (subfunction != PCI_GET_BIOS_INFO && subfunction != PCI_READ_CONFIG) return ERROR_BAD_COMMAND;

  const ULONG paramsNeeded = subfunction == PCI_GET_BIOS_INFO ? 1 : 5;
  if (!Fits(paramsMax, paramsNeeded) || !d || !Fits(dataMax, 5)) return ERROR_INVALID_PARAMETER;
  if (paramsLength) *paramsLength = paramsNeeded;
  if (dataLength) *dataLength = 5;
  std::memset(d, 0, 5);

  if (!bus.biosPresent) {
    d[0] = PCI_FUNC_NOT_SUPPORTED;
    return NO_ERROR;
  }
  if (subfunction == PCI_GET_BIOS_INFO) {
    d[0] = PCI_SUCCESSFUL;
    d[1] = bus.mechanism;
    d[2] = bus.versionMajor;
    d[3] = bus.versionMinor;
    d[4] = LastBusOf(bus);
    return NO_ERROR;
  }
  const UCHAR offset = p[3], size = p[4];
  if ((size != 1 && size != 2 && size != 4) || offset % size != 0) {
    d[0] = PCI_BAD_REGISTER_NUMBER;
    return ERROR_INVALID_PARAMETER;
  }
  const ULONG value = ReadBusConfig(bus, p[1], p[2], offset, size);
  d[0] = PCI_SUCCESSFUL;
  for (int i = 0; i < 4; ++i) d[1 + i] = static_cast<UCHAR>(value >> (8 * i));
  return NO_ERROR;
}

void UsePciSource(const std::string& source) {
  state = OemhlpState{};
  state.source = source;
}

void UsePciBus(const PciBus& bus) {
  state = OemhlpState{};
  state.bus = bus;
}

void ResetOemhlp() { state = OemhlpState{}; }
