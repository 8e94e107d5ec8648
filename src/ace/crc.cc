#include "ace/crc.h"

uint32_t Crc32Table[256];

void BuildCrc32Table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    Crc32Table[i] = r;
  }
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t count) {
  // The table is filled lazily so that helpers and tests that never start an
  // extraction still get the right register.
  if (Crc32Table[1] == 0) BuildCrc32Table();
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ Crc32Table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}
