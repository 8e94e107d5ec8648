// quivox-pack detect: what the installer's welcome page will see on this
// machine: the PCI functions, the primary display adapter and, with a table,
// the result of the adapter check.
#include <cstdio>
#include <cstring>
#include <string>

#include "command.h"
#include "hwdetect/hwdetect.h"
#include "os2/machine.h"
#include "os2/oemhlp.h"

namespace {

// Prints the command's usage and returns exit code 2, the code for a usage mistake.
int Usage() {
  std::fprintf(stderr, "usage: quivox-pack detect [--table driver.tab] [--pci sysfs|none|LIST]\n");
  return 2;
}

void PrintRecord(const PciDeviceRecord& r) {
  // Prints the location as bus:device.function, then vendor:device, class, subclass and command
  // register. Only display adapters get a tag, and a disabled one is marked as such.
  std::printf("  %02x:%02x.%x  %04x:%04x  class %02x.%02x  command %04x%s\n", PciBusOf(r.location),
              PciDeviceOf(r.location), PciFunctionOf(r.location), PciVendorId(r), PciDeviceId(r),
              PciBaseClass(r), PciSubClass(r), PciCommand(r),
              !IsDisplayAdapter(r) ? "" : IsEnabled(r) ? "  display adapter" : "  display adapter (disabled)");
}

int Detect(int argc, char** argv) {
  const char* table = nullptr;
  const char* source = nullptr;
  for (int i = 1; i < argc; ++i) {
    // Any unknown argument, or an option with no value after it, ends in the usage message.
    if (!std::strcmp(argv[i], "--table") && i + 1 < argc) table = argv[++i];
    else if (!std::strcmp(argv[i], "--pci") && i + 1 < argc) source = argv[++i];
    else return Usage();
  }
  // The source must be set before LoadCurrentPciBus reads the bus. Without --pci, the current
  // machine's own pciSource is reported.
  if (source) UsePciSource(source);
  std::printf("PCI source: %s\n", source ? source : CurrentMachine().pciSource.c_str());

  PciBus bus;
  APIRET rc = LoadCurrentPciBus(bus);
  // ERROR_OPEN_FAILED is fatal. Any other failure code is reported as a missing OEMHLP$ while the
  // function listing below still runs.
  if (rc == ERROR_OPEN_FAILED) return 1;  // the reason is already on stderr
  if (rc != NO_ERROR) std::printf("OEMHLP$: not present\n");
  else if (!bus.biosPresent) std::printf("PCI BIOS: not present\n");
  else
    std::printf("PCI BIOS: version %x.%02x, mechanism %u, last bus %u\n", bus.versionMajor,
                bus.versionMinor, bus.mechanism, LastBusOf(bus));

  const PciDeviceRecord* adapter = FindPrimaryDisplayAdapter();
  std::printf("functions found: %u\n", static_cast<unsigned>(PciDeviceCount()));
  for (ULONG i = 0; i < PciDeviceCount(); ++i) PrintRecord(PciDevices()[i]);
  if (adapter)
    std::printf("primary display adapter: %02x:%02x.%x %04x:%04x\n", PciBusOf(adapter->location),
                PciDeviceOf(adapter->location), PciFunctionOf(adapter->location), PciVendorId(*adapter),
                PciDeviceId(*adapter));
  else
    std::printf("primary display adapter: none\n");

  if (table) {
    int status = ADAPTER_NONE;
    // Without an adapter the status stays ADAPTER_NONE and the table is never opened. If fopen
    // fails, the null file handle is still passed on to AdapterStatusFor.
    if (adapter) {
      std::FILE* file = std::fopen(table, "rb");
      status = AdapterStatusFor(*adapter, file);
      if (file) std::fclose(file);
    }
    std::printf("device table %s: %d (%s)\n", table, status, AdapterStatusText(status));
  }
  // Returns 0 even when no adapter was found; only an unopenable PCI source makes this command
  // fail.
  return 0;
}

}  // namespace

QUIVOX_PACK_COMMAND(detect, "detect", "detect [--table driver.tab] [--pci sysfs|none|LIST]", Detect);
