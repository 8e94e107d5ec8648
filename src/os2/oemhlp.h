// OEMHLP$: the PCI services of the OEM helper device, for a Linux host.
//
// The answers come from the machine's [pci] source: "sysfs" (this host's
// configuration space under /sys/bus/pci/devices, domain 0), "none" (the
// device is absent) or a device list file (docs/pci-device-list.md).
// The source is read again at every open, as a driver reads live hardware.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os2/types.h"

constexpr ULONG IOCTL_OEMHLP = 0x80;
constexpr ULONG OEMHLP_PCI = 0x0B;
constexpr UCHAR PCI_GET_BIOS_INFO = 0x00;
constexpr UCHAR PCI_READ_CONFIG = 0x03;

// PCI BIOS status bytes the device answers with.
constexpr UCHAR PCI_SUCCESSFUL = 0x00;
constexpr UCHAR PCI_FUNC_NOT_SUPPORTED = 0x81;
constexpr UCHAR PCI_BAD_REGISTER_NUMBER = 0x87;

struct PciFunctionSpace {
  UCHAR bus = 0;
  UCHAR device = 0;              // 0-31
  UCHAR function = 0;            // 0-7; ignored when allFunctions
  bool allFunctions = false;     // answers alike on all eight function numbers
  // Host functions: the header (bytes 0-63) is read at load, the rest only
  // when a request reaches past it (each sysfs read costs real time); the
  // bytes were always there, they are only fetched late, hence mutable.
  mutable std::array<UCHAR, 256> config{};
  std::string configFile;
  mutable bool tailRead = true;
};

struct PciBus {
  bool biosPresent = true;
  UCHAR versionMajor = 2;
  UCHAR versionMinor = 0x10;
  UCHAR mechanism = 1;
  int lastBus = -1;              // -1: the highest bus with a function, 0 if none
  std::vector<PciFunctionSpace> functions;
};

// The last bus number the BIOS query reports for this bus.
UCHAR LastBusOf(const PciBus& bus);
// The dword at a register of bus/devfn (device * 8 + function); absent
// functions read as all ones.
ULONG ReadBusConfig(const PciBus& bus, UCHAR busNumber, UCHAR devfn, UCHAR offset, UCHAR size);

// A device list: text as read from the file named fileName (for messages).
// On failure false with "FILE:LINE: what".
bool ParsePciDeviceList(std::string_view text, const std::string& fileName, PciBus& out,
                        std::string& error);
bool LoadPciDeviceList(const std::string& path, PciBus& out, std::string& error);
// Every domain-0 function under a sysfs folder laid out like
// /sys/bus/pci/devices ("0000:BB:DD.F/config").
bool LoadPciSysfs(const std::string& folder, PciBus& out, std::string& error);
// Fetches bytes 64-255 of a function loaded from sysfs, once.
void ReadPciSysfsTail(const PciFunctionSpace& function);

// The bus OEMHLP$ answers from now. NO_ERROR, ERROR_FILE_NOT_FOUND for the
// source "none", ERROR_OPEN_FAILED (with the reason printed to stderr) for a
// device list or sysfs folder that cannot be read.
APIRET LoadCurrentPciBus(PciBus& out);

// The IOCtl of an open OEMHLP$ handle.
APIRET OemhlpIOCtl(const PciBus& bus, ULONG category, ULONG function, void* params,
                   ULONG paramsMax, ULONG* paramsLength, void* data, ULONG dataMax,
                   ULONG* dataLength);

// Tests and tools: answer from this source ("sysfs", "none", a device list
// path) or this bus instead of the machine's [pci] source until ResetOemhlp.
void UsePciSource(const std::string& source);
void UsePciBus(const PciBus& bus);
void ResetOemhlp();
