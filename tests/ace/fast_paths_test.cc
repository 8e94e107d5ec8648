// The decoder's wide paths must give exactly what the plain byte-at-a-time
// definitions give: the CRC register for every length and alignment, and
// match copies for every short distance and length, where the chunked copy
// has to reproduce the overlapping byte loop.
#include <gtest/gtest.h>

#include "ace/crc.h"
#include "ace/harness.h"

namespace {
uint32_t BytewiseCrc(uint32_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& c : b) c = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return b;
}

TEST(CrcRegister, EveryLengthAlignmentAndSplitMatchesTheBytewiseRegister) {
  const Bytes data = Noise(1400, 1);
  uint32_t start = 0x12345678;
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t n = 0; n + offset <= 1300; ++n) {
      start = start * 2654435761u + 1;
      const uint8_t* p = data.data() + offset;
      ASSERT_EQ(Crc32Update(start, p, n), BytewiseCrc(start, p, n)) << "length " << n;
    }
  }
  for (size_t split : {size_t(1), size_t(63), size_t(64), size_t(200), size_t(1399)})
    EXPECT_EQ(Crc32Update(Crc32Update(kCrcStart, data.data(), split), data.data() + split, 1400 - split),
              BytewiseCrc(kCrcStart, data.data(), 1400));
}

class FastMatchCopy : public AceHarness {};

TEST_F(FastMatchCopy, EveryShortDistanceAndLengthCopiesLikeTheByteLoop) {
  StreamWriter w;
  Bytes out;
  for (uint8_t c : Noise(300, 5)) {
    w.Literal(c);
    out.push_back(c);
  }
  for (uint32_t d = 0; d < 40; ++d) {
    for (int length : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 257}) {
      w.NewDistance(d, length);
      for (int i = 0; i < length; ++i) out.push_back(out[out.size() - d - 1]);
      w.Literal(uint8_t(d * 7 + length));  // keeps the next match from repeating this one
      out.push_back(uint8_t(d * 7 + length));
    }
  }
  FileSpec f;
  f.name = "f";
  f.packed = w.Finish();
  f.unpacked = uint32_t(out.size());
  f.crc = AceCrc(out);
  Load(Concat({MainHeader({}), FileEntry(f)}));
  Extraction x = Extract();
  EXPECT_TRUE(x.messages.empty()) << x.messages[0];
  ASSERT_EQ(x.files.count("f"), 1u);
  EXPECT_TRUE(x.files["f"] == out);
}

// Distances beyond the window wrap, so a source can lie just ahead of the
// write position: the copy then reads old window bytes it must not disturb,
// near the window's end too.
TEST_F(FastMatchCopy, SourcesAheadOfTheWritePositionReadTheOldWindow) {
  constexpr uint32_t kSize = 1u << 20, kMask = kSize - 1;
  std::vector<uint8_t> ring(kSize);  // the window starts zeroed
  uint32_t wp = 0;
  Bytes out;
  StreamWriter w;
  auto put = [&](uint8_t c) {
    ring[wp] = c;
    wp = (wp + 1) & kMask;
    out.push_back(c);
  };
  for (uint8_t c : Noise(kSize + 5000, 9)) {
    w.Literal(c);
    put(c);
  }
  auto match = [&](uint32_t ahead, int length) {
    const uint32_t d = 2 * kSize - ahead - 1;  // gap of kSize - ahead
    w.NewDistance(d, length);
    uint32_t src = (wp - d - 1) & kMask;
    for (int i = 0; i < length; ++i, src = (src + 1) & kMask) put(ring[src]);
  };
  // Each followed by a match that reads the bytes just ahead, which a copy
  // running past its end would have spoiled.
  for (uint32_t ahead : {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 40u, 258u, 259u, 300u}) {
    for (int length : {4, 9, 17, 100, 259}) {
      match(ahead, length);
      match(2, 14);
    }
  }
  // Run up to the window's end and across it with the same kinds of match.
  while (wp < kSize - 600) {
    w.Literal(uint8_t(wp));
    put(uint8_t(wp));
  }
  for (int i = 0; i < 8; ++i) {
    match(16 + 7 * uint32_t(i), 259);
    w.NewDistance(uint32_t(20 + i), 100);
    uint32_t src = (wp - 21 - uint32_t(i)) & kMask;
    for (int k = 0; k < 100; ++k, src = (src + 1) & kMask) put(ring[src]);
  }
  FileSpec f;
  f.name = "f";
  f.packed = w.Finish(65536);
  f.unpacked = uint32_t(out.size());
  f.crc = AceCrc(out);
  Load(Concat({MainHeader({}), FileEntry(f)}));
  Extraction x = Extract();
  EXPECT_TRUE(x.messages.empty()) << x.messages[0];
  ASSERT_EQ(x.files.count("f"), 1u);
  EXPECT_TRUE(x.files["f"] == out);
}
}  // namespace
