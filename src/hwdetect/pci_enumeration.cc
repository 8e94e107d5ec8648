// The brute-force walk over every bus, device and function.
//
// Single-function devices that ignore the function number answer on all
// eight; comparing each function with the one before it counts them once.
#include <algorithm>
#include <cstring>

#include "hwdetect/state.h"
#include "os2/devices.h"

// Vendor 0 counts as a duplicate, so such a function is never reported. Otherwise a function
// matches the previous one when bus, device number and device id agree; the function number is
// ignored. So a single-function device answering on functions 0 to 7 is counted once, at function
// 0.
bool IsSameDevice(const PciDeviceRecord& current, const PciDeviceRecord& previous) {
  if (PciVendorId(current) == 0) return true;
  return PciBusOf(current.location) == PciBusOf(previous.location) &&
         PciDeviceOf(current.location) == PciDeviceOf(previous.location) &&
         PciDeviceId(current) == PciDeviceId(previous);
}

ULONG EnumeratePciDevices(PciDeviceRecord* records, ULONG arrayCount) {
  return WalkPciDevices([&](const PciDeviceRecord& current, ULONG index) {
    // index counts distinct functions only. Those past arrayCount are counted but not stored. Each
    // element's size must be set beforehand, since a size of 0 copies nothing.
    if (records && index < arrayCount) {
      // The caller's size field says how much of the record it takes.
      const ULONG bytes = std::min<ULONG>(records[index].size, PCI_RECORD_SIZE);
      std::memcpy(&records[index], &current, bytes);
    }
  });
}

ULONG WalkPciDevices(const std::function<void(const PciDeviceRecord&, ULONG)>& found) {
  HwDetectState& s = HwDetect();
  ULONG action = 0;
  // The handle is kept in the shared state because ReadPciConfigDword takes it from there. Each
  // exit below closes it and sets it back to 0.
  if (DosOpen("OEMHLP$", &s.device, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR) {
    s.device = 0;
    return 0;
  }
  UCHAR mechanism = 0, lastBus = 0;
  if (QueryPciBios(&mechanism, &lastBus) == 0) {
    DosClose(s.device);
    s.device = 0;
    return 0;
  }

  PciDeviceRecord previous{}, current{};
  ULONG count = 0;
  for (ULONG bus = 0; bus <= lastBus; ++bus) {
    for (ULONG device = 0; device < 32; ++device) {
      for (ULONG function = 0; function < 8; ++function) {
        // Example: bus 1, device 2, function 3 gives 0x80011300.
        const ULONG location = 0x80000000u | bus << 16 | device << 11 | function << 8;
        const ULONG id = ReadPciConfigDword(0, location);
        // An all-ones id means nothing answers here; previous keeps the last real function.
        if (id == 0xFFFFFFFFu) continue;
        std::memset(&current, 0, sizeof current);
        current.size = PCI_RECORD_SIZE;
        current.location = location;
        current.reserved = 2;
        current.header[0] = id;
        for (UCHAR reg = 4; reg < 64; reg += 4) current.header[reg / 4] = ReadPciConfigDword(reg, location);
        if (!IsSameDevice(current, previous)) found(current, count++);
        previous = current;
      }
    }
  }
  DosClose(s.device);
  s.device = 0;
  return count;
}

ULONG CountPciDevices() { return EnumeratePciDevices(nullptr, 0); }
