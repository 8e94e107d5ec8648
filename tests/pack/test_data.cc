/*
 * Builds deterministic test inputs from a seeded 64-bit linear congruential generator: noise,
 * word-based text and fixed-size records.
 */
#include "pack/test_data.h"

namespace {
struct Lcg {
  uint64_t s;
  // Each step updates the 64-bit state and returns its top 31 bits.
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(s >> 33);
  }
};
}  // namespace

Bytes Noise(size_t size, uint32_t seed) {
  Lcg r{seed * 2654435761ull + 7};
  Bytes b(size);
  for (auto& x : b) x = uint8_t(r.Next());
  return b;
}

// Words, each followed by a space or, one time in seven, a comma, with an occasional capital
// letter. The output is cut to size, so equal seeds give prefixes of each other.
Bytes TextLike(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the", "driver", "installs", "display", "package", "of",
                                       "OS/2", "files", "and", "CONFIG.SYS", "archive", "window",
                                       "with", "a", "new", "release", "is", "found", "\n", "."};
  Lcg r{seed + 99};
  Bytes b;
  while (b.size() < size) {
    const std::string w = kWords[r.Next() % 20];
    b.insert(b.end(), w.begin(), w.end());
    b.push_back(r.Next() % 7 ? ' ' : ',');
    if (r.Next() % 50 == 0) b.push_back(uint8_t('A' + r.Next() % 26));
  }
  b.resize(size);
  return b;
}

// 24-byte records whose id grows by 17 plus 0 to 2, with mostly fixed bytes in between.
Bytes Records(size_t count, uint32_t seed) {
  Lcg r{seed + 5};
  Bytes b;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t id = uint32_t(i) * 17 + (r.Next() % 3);
    const uint8_t rec[24] = {uint8_t(id), uint8_t(id >> 8), 0, 0, 'R', 'E', 'C', ':',
                             uint8_t(r.Next() % 4), 0, 0, 0, 0xFF, 0xFF, 0, 0,
                             uint8_t(r.Next()), 1, 2, 3, 'E', 'N', 'D', '\n'};
    b.insert(b.end(), rec, rec + 24);
  }
  return b;
}

AceEntryInput MemoryEntry(const std::string& name, Bytes data, uint32_t dosTime) {
  AceEntryInput e;
  e.name = name;
  e.data = std::move(data);
  e.useData = true;
  e.dosTime = dosTime;
  return e;
}
