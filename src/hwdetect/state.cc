/*
 * One static state shared by all detection calls; ResetHwDetect replaces it whole.
 */
#include "hwdetect/state.h"

HwDetectState& HwDetect() {
  static HwDetectState state;
  return state;
}

const PciDeviceRecord* PciDevices() { return HwDetect().records.get(); }
ULONG PciDeviceCount() { return HwDetect().recordCount; }

void ResetHwDetect() { HwDetect() = HwDetectState{}; }
