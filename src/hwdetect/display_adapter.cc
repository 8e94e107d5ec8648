// Picking the primary display adapter among the functions of a walk.
//
// One walk collects the functions; the kept array is then made to fit them.
// (Counting first and filling in a second walk reads every function's
// configuration twice, which on a host is most of the start-up time.)
#include <algorithm>
#include <new>
#include <vector>

#include "hwdetect/state.h"

bool IsDisplayAdapter(const PciDeviceRecord& r) {
  const UCHAR base = PciBaseClass(r), sub = PciSubClass(r);
  if ((base == 3 && (sub == 0 || sub == 1)) || (base == 0 && sub == 1)) return true;
  // Two makers file their display chips under "other display controller".
  return base == 3 && sub == 0x80 && (PciVendorId(r) == 0x3D3D || PciVendorId(r) == 0x104C);
}

bool IsEnabled(const PciDeviceRecord& r) { return (PciCommand(r) & 3) == 3; }

const PciDeviceRecord* FindPrimaryDisplayAdapter() {
  HwDetectState& s = HwDetect();
  s.records.reset();
  s.recordCount = 0;

  std::vector<PciDeviceRecord> found;
  bool noMemory = false;
  WalkPciDevices([&](const PciDeviceRecord& r, ULONG) {
    try {
      if (!noMemory) found.push_back(r);
    } catch (const std::bad_alloc&) {
      noMemory = true;  // the walk still ends properly (the device is closed)
    }
  });
  if (noMemory || found.empty()) return nullptr;
  s.records.reset(new (std::nothrow) PciDeviceRecord[found.size()]);
  if (!s.records) return nullptr;
  std::copy(found.begin(), found.end(), s.records.get());
  s.recordCount = static_cast<ULONG>(found.size());
  for (ULONG i = 0; i < s.recordCount; ++i)
    if (IsDisplayAdapter(s.records[i]) && IsEnabled(s.records[i])) return &s.records[i];
  return nullptr;
}
