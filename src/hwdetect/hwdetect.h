// Display adapter detection: the primary PCI display adapter, found through
// OEMHLP$, looked up in the product's device table.
#pragma once
#include <cstddef>
#include <cstdio>

#include "os2/types.h"

// One PCI function found by the walk.
struct PciDeviceRecord {
  ULONG size;          // always 104
  ULONG location;      // bit 31, bus << 16, device << 11, function << 8
  ULONG reserved;      // always 2
  ULONG header[16];    // configuration space bytes 0-63
  UCHAR tail[28];      // zero
};
static_assert(sizeof(PciDeviceRecord) == 104);

constexpr ULONG PCI_RECORD_SIZE = 104;

// Fields of the configuration header.
inline USHORT PciVendorId(const PciDeviceRecord& r) { return r.header[0] & 0xFFFF; }
inline USHORT PciDeviceId(const PciDeviceRecord& r) { return r.header[0] >> 16; }
inline USHORT PciCommand(const PciDeviceRecord& r) { return r.header[1] & 0xFFFF; }
inline UCHAR PciSubClass(const PciDeviceRecord& r) { return (r.header[2] >> 16) & 0xFF; }
inline UCHAR PciBaseClass(const PciDeviceRecord& r) { return r.header[2] >> 24; }
inline UCHAR PciBusOf(ULONG location) { return (location >> 16) & 0xFF; }
inline UCHAR PciDeviceOf(ULONG location) { return (location >> 11) & 0x1F; }
inline UCHAR PciFunctionOf(ULONG location) { return (location >> 8) & 0x7; }

// PCI BIOS version (nonzero) with the mechanism and last bus; 0 on failure.
USHORT QueryPciBios(UCHAR* mechanism, UCHAR* lastBus);
// The dword at a register of the function at location; 0 when the request fails.
ULONG ReadPciConfigDword(UCHAR registerOffset, ULONG location);
// Walks every bus, device and function; returns the distinct functions found
// and, with an array, stores up to arrayCount of them (each element takes no
// more bytes than its size field allows).
ULONG EnumeratePciDevices(PciDeviceRecord* records, ULONG arrayCount);
ULONG CountPciDevices();
// The walk's duplicate test: vendor 0, or same bus, device and device id.
bool IsSameDevice(const PciDeviceRecord& current, const PciDeviceRecord& previous);
// The first enabled display adapter of a fresh walk, or nullptr. The record
// lives in the kept array (PciDevices) until the next detection.
const PciDeviceRecord* FindPrimaryDisplayAdapter();
bool IsDisplayAdapter(const PciDeviceRecord& record);
bool IsEnabled(const PciDeviceRecord& record);

// The records of the last FindPrimaryDisplayAdapter and their count.
const PciDeviceRecord* PciDevices();
ULONG PciDeviceCount();

// CheckDisplayAdapter results, kept by the wizard as AdapterStatus.
constexpr int ADAPTER_SUPPORTED = 0;
constexpr int ADAPTER_NOT_SUPPORTED = -1;
constexpr int ADAPTER_NOT_LISTED = -2;
constexpr int ADAPTER_NONE = -3;
constexpr int ADAPTER_NO_TABLE = -4;
const char* AdapterStatusText(int status);

// argv[1] names the device table (an OS/2 path, relative to the current
// directory). Returns one of the ADAPTER_ codes.
int CheckDisplayAdapter(int argc, const char* const* argv);
// Steps after the adapter was found: match an open table (nullptr when it
// could not be opened) and turn the outcome into an ADAPTER_ code.
int AdapterStatusFor(const PciDeviceRecord& adapter, std::FILE* table);

// Scans a table for the adapter's ids: 1 when a line matched (*supported is
// then 1 for flag "0", else 0), 0 when none did, -1 when the table cannot be
// read or held in memory.
int MatchDeviceTable(const PciDeviceRecord& adapter, std::FILE* table, int* supported);
int MatchDeviceTableBytes(const PciDeviceRecord& adapter, const char* bytes, size_t length,
                          int* supported);
// Larger tables are refused as unreadable (the shipped one is about 19 KB).
constexpr long MAX_DEVICE_TABLE_BYTES = 16L << 20;

// Frees the kept records; the next detection starts afresh (tests).
void ResetHwDetect();
