// The two PCI requests to OEMHLP$. Both use the one pair of packets in the
// detection state; the walk runs on the main thread only.
#include <cstring>

#include "hwdetect/state.h"
#include "os2/devices.h"
#include "os2/oemhlp.h"

USHORT QueryPciBios(UCHAR* mechanism, UCHAR* lastBus) {
  HwDetectState& s = HwDetect();
  std::memset(s.params, 0, sizeof s.params);
  std::memset(s.data, 0, sizeof s.data);
  s.params[0] = PCI_GET_BIOS_INFO;
  ULONG paramsLength = 1, dataLength = 5;
  APIRET rc = DosDevIOCtl(s.device, IOCTL_OEMHLP, OEMHLP_PCI, s.params, 1, &paramsLength, s.data,
                          5, &dataLength);
  const USHORT version = static_cast<USHORT>(s.data[2] | s.data[3] << 8);
  if (rc != NO_ERROR || s.data[0] != 0 || version == 0) return 0;
  if (mechanism) *mechanism = s.data[1];
  if (lastBus) *lastBus = s.data[4];
  return version;
}

ULONG ReadPciConfigDword(UCHAR registerOffset, ULONG location) {
  HwDetectState& s = HwDetect();
  s.params[0] = PCI_READ_CONFIG;
  s.params[1] = (location >> 16) & 0xFF;
  s.params[2] = (location >> 8) & 0xFF;
  s.params[3] = registerOffset;
  s.params[4] = 4;
  std::memset(s.data, 0, sizeof s.data);
  ULONG paramsLength = 5, dataLength = 5;
  // Only the call's own result counts; the status byte is the BIOS's business.
  if (DosDevIOCtl(s.device, IOCTL_OEMHLP, OEMHLP_PCI, s.params, 5, &paramsLength, s.data, 5,
                  &dataLength) != NO_ERROR)
    return 0;
  return static_cast<ULONG>(s.data[1]) | static_cast<ULONG>(s.data[2]) << 8 |
         static_cast<ULONG>(s.data[3]) << 16 | static_cast<ULONG>(s.data[4]) << 24;
}
