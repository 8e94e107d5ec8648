// Picking the primary display adapter among the functions of a walk.
//
// Two walks: one to count, one to fill an array of exactly that size. The bus
// may change between them (a hot-plugged card, an edited device list), so
// only the records both the array and the second walk cover are looked at.
#include <algorithm>
#include <new>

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

  const ULONG counted = CountPciDevices();
  if (counted == 0) return nullptr;
  s.records.reset(new (std::nothrow) PciDeviceRecord[counted]());
  if (!s.records) return nullptr;
  for (ULONG i = 0; i < counted; ++i) s.records[i].size = PCI_RECORD_SIZE;

  const ULONG filled = EnumeratePciDevices(s.records.get(), counted);
  if (filled == 0) return nullptr;
  s.recordCount = std::min(filled, counted);
  for (ULONG i = 0; i < s.recordCount; ++i)
    if (IsDisplayAdapter(s.records[i]) && IsEnabled(s.records[i])) return &s.records[i];
  return nullptr;
}
