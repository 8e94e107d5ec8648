// Match copies in whole pieces. The decoder leaves room behind every match
// (the window's margins, the ring bytes kept aside per chunk), so a copy may
// write up to kCopyOverrun bytes past its end and need not stop exactly.
#pragma once
#include <cstdint>
#include <cstring>

constexpr uint32_t kCopyOverrun = 31;

// Copies length bytes front to back exactly as a byte loop would, where the
// source lies gap bytes before the destination (gap > length when the
// source lies after it or far away: then no piece can read what another
// wrote). A piece may read what an earlier piece wrote, which is what the
// byte loop reads too, as long as the gap is at least the piece size. Most
// matches are short: the first 32 (or 16) bytes go without a test.
inline void CopyMatch(uint8_t* to, const uint8_t* from, uint32_t length, uint32_t gap) {
  uint8_t* const stop = to + length;
  if (gap >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + 16, from + 16, 16);
    to += 32;
    from += 32;
    while (to < stop) {
      std::memcpy(to, from, 16);
      to += 16;
      from += 16;
    }
  } else if (gap >= 8) {
    do {
      std::memcpy(to, from, 8);
      std::memcpy(to + 8, from + 8, 8);
      to += 16;
      from += 16;
    } while (to < stop);
  } else if (gap == 1) {
    const uint64_t v = from[0] * 0x0101010101010101ull;
    do {
      std::memcpy(to, &v, 8);
      std::memcpy(to + 8, &v, 8);
      to += 16;
    } while (to < stop);
  } else {
    do *to++ = *from++;
    while (to < stop);
  }
}
