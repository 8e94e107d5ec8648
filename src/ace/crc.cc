// Every byte the extraction produces goes through this register, so it has to
// keep up with the decoder: eight bytes per step through eight tables
// (slicing by eight), and on x86 with carry-less multiply, 64 bytes per step
// folded in four 128-bit lanes. Both give exactly the bytewise register.
#include "ace/crc.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
uint32_t sliceTables[8][256];

// Built once, on first use from whichever thread gets there first.
bool MakeTables() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    sliceTables[0][i] = r;
  }
  for (int s = 1; s < 8; ++s)
    for (int i = 0; i < 256; ++i)
      sliceTables[s][i] = (sliceTables[s - 1][i] >> 8) ^ sliceTables[0][sliceTables[s - 1][i] & 0xFF];
  return true;
}

void EnsureTables() {
  static const bool ready = MakeTables();
  (void)ready;
}

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

uint32_t UpdateSliced(uint32_t crc, const uint8_t* bytes, size_t count) {
  const auto& t = sliceTables;
  for (; count >= 8; bytes += 8, count -= 8) {
    const uint32_t a = Load32(bytes) ^ crc, b = Load32(bytes + 4);
    crc = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
          t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; count > 0; ++bytes, --count) crc = (crc >> 8) ^ t[0][(crc ^ *bytes) & 0xFF];
  return crc;
}

#if defined(__x86_64__)
#define QUIVOX_CLMUL __attribute__((target("pclmul,sse4.1")))

QUIVOX_CLMUL __m128i Load128(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x * k, one 64-bit half against each half of k, plus the next 16 bytes.
QUIVOX_CLMUL __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00), hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// The register's start value is folded into the first four bytes; the lanes
// are folded into one 128-bit value, which the tables finish off (a register
// of 0 over those 16 bytes gives the CRC of all that came before).
QUIVOX_CLMUL uint32_t UpdateFolded(uint32_t crc, const uint8_t* bytes, size_t count) {
  const __m128i by4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // x^(512±32) mod P
  const __m128i by1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // x^(128±32) mod P
  __m128i x0 = _mm_xor_si128(Load128(bytes), _mm_cvtsi32_si128(int(crc)));
  __m128i x1 = Load128(bytes + 16), x2 = Load128(bytes + 32), x3 = Load128(bytes + 48);
  bytes += 64;
  count -= 64;
  for (; count >= 64; bytes += 64, count -= 64) {
    x0 = Fold(x0, by4, Load128(bytes));
    x1 = Fold(x1, by4, Load128(bytes + 16));
    x2 = Fold(x2, by4, Load128(bytes + 32));
    x3 = Fold(x3, by4, Load128(bytes + 48));
  }
  x0 = Fold(x0, by1, x1);
  x0 = Fold(x0, by1, x2);
  x0 = Fold(x0, by1, x3);
  for (; count >= 16; bytes += 16, count -= 16) x0 = Fold(x0, by1, Load128(bytes));
  uint8_t rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x0);
  return UpdateSliced(UpdateSliced(0, rest, 16), bytes, count);
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#endif
}  // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t count) {
  // The tables are filled lazily so that helpers and tests that never start
  // an extraction still get the right register.
  EnsureTables();
#if defined(__x86_64__)
  if (count >= 128 && HasCarrylessMultiply()) return UpdateFolded(crc, bytes, count);
#endif
  return UpdateSliced(crc, bytes, count);
}
