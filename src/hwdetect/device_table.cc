// The device table scan.
//
// The table is outside input, so the scanner never trusts it: every step
// checks the cursor against the end of the bytes read, no terminator is
// written into the buffer, and the hexadecimal fields are read by hand
// (bounded, no locale, no C string functions that would run past the end).
// A line that is cut short ends the whole scan, as the shipped tables have
// always been read; lines below it are never looked at.
#include <cstdio>
#include <memory>
#include <new>

#include "hwdetect/hwdetect.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
// Field separators inside a line; CR and LF end the line instead.
bool IsGap(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads [p, end) like "%hx": leading blanks, optional 0x, hex digits up to
// the first other character, kept in 16 bits. False without any digit.
bool ReadHex16(const char* p, const char* end, USHORT& value) {
  while (p < end && IsGap(*p)) ++p;
  if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
  unsigned v = 0;
  bool digits = false;
  for (; p < end && HexDigit(*p) >= 0; ++p) {
    v = ((v << 4) | HexDigit(*p)) & 0xFFFF;
    digits = true;
  }
  value = static_cast<USHORT>(v);
  return digits;
}

}  // namespace

int MatchDeviceTableBytes(const PciDeviceRecord& adapter, const char* bytes, size_t length,
                          int* supported) {
  const char* p = bytes;
  const char* const end = bytes + length;
  const USHORT vendor = PciVendorId(adapter), device = PciDeviceId(adapter);
  while (p < end) {
    if (*p == ';') {
      while (p < end && !IsLineEnd(*p)) ++p;
      continue;
    }
    if (IsLineEnd(*p)) {
      while (p < end && IsLineEnd(*p)) ++p;
      continue;
    }
    const char flag = *p;
    // The separator after the flag is not looked at, but a line end there
    // means the line stops before its vendor id.
    if (end - p < 2 || IsLineEnd(p[1])) return 0;
    p += 2;
    const char* vendorStart = p;
    while (p < end && *p != ':' && !IsLineEnd(*p)) ++p;
    if (p == end || *p != ':') return 0;
    const char* vendorEnd = p++;
    const char* deviceStart = p;
    while (p < end && !IsGap(*p) && !IsLineEnd(*p)) ++p;
    if (p == end || !IsGap(*p)) return 0;
    const char* deviceEnd = p;
    while (p < end && IsGap(*p)) ++p;
    if (p == end || IsLineEnd(*p)) return 0;
    while (p < end && !IsGap(*p) && !IsLineEnd(*p)) ++p;  // driver token
    if (p == end || !IsGap(*p)) return 0;
    while (p < end && !IsLineEnd(*p)) ++p;

    USHORT lineVendor, lineDevice;
    if (ReadHex16(vendorStart, vendorEnd, lineVendor) && ReadHex16(deviceStart, deviceEnd, lineDevice) &&
        lineVendor == vendor && lineDevice == device) {
      if (supported) *supported = flag == '0' ? 1 : 0;
      return 1;
    }
  }
  return 0;
}

int MatchDeviceTable(const PciDeviceRecord& adapter, std::FILE* table, int* supported) {
  if (!table || std::fseek(table, 0, SEEK_END) != 0) return -1;
  const long length = std::ftell(table);
  if (length < 0 || length > MAX_DEVICE_TABLE_BYTES || std::fseek(table, 0, SEEK_SET) != 0) return -1;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[length > 0 ? length : 1]);
  if (!buffer) return -1;
  if (std::fread(buffer.get(), 1, static_cast<size_t>(length), table) != static_cast<size_t>(length))
    return -1;
  return MatchDeviceTableBytes(adapter, buffer.get(), static_cast<size_t>(length), supported);
}
