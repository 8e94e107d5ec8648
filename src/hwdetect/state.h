// The detection's globals, in one place: the OEMHLP$ handle of the running
// walk, the request packets every request reuses, and the kept records.
#pragma once
#include <functional>
#include <memory>

#include "hwdetect/hwdetect.h"

struct HwDetectState {
  HFILE device = 0;                 // open only during one walk
  UCHAR params[5] = {};
  UCHAR data[5] = {};
  std::unique_ptr<PciDeviceRecord[]> records;
  ULONG recordCount = 0;
};

HwDetectState& HwDetect();

// The walk behind EnumeratePciDevices: hands every counted function to
// `found` with its index and returns the count.
ULONG WalkPciDevices(const std::function<void(const PciDeviceRecord&, ULONG)>& found);
