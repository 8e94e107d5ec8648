/*
 * Computes the archive's CRC-32 four bytes at a time from tables built once on first use. The
 * register is passed in and returned, so calls chain over consecutive buffers.
 */
#include "pack/ace_crc.h"

#include <array>

namespace {
// Slicing by four: the packager runs this over every input byte.
struct CrcTables {
  std::array<std::array<uint32_t, 256>, 4> t{};
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0);
      t[0][i] = r;
    }
    // Table k gives the effect of a byte followed by k zero bytes, so four lookups fold a whole
    // little-endian word.
    for (uint32_t i = 0; i < 256; ++i)
      for (int k = 1; k < 4; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};
const CrcTables& Tables() {
  static const CrcTables tables;
  return tables;
}
}  // namespace

uint32_t AceCrc32(uint32_t reg, const uint8_t* p, size_t n) {
  const auto& t = Tables().t;
  while (n >= 4) {
    reg ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    reg = t[3][reg & 0xFF] ^ t[2][(reg >> 8) & 0xFF] ^ t[1][(reg >> 16) & 0xFF] ^ t[0][reg >> 24];
    p += 4;
    n -= 4;
  }
  while (n--) reg = (reg >> 8) ^ t[0][(reg ^ *p++) & 0xFF];
  return reg;
}
