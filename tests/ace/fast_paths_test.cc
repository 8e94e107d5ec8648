// The decoder's wide paths must give exactly what the plain byte-at-a-time
// definitions give: the CRC register for every length and alignment, and
// match copies for every short distance and length, where the chunked copy
// has to reproduce the overlapping byte loop.
#include <gtest/gtest.h>

#include "ace/crc.h"
#include "ace/decompressor.h"
#include "ace/extract.h"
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

// A plain ring of 2^exponent bytes, written a byte at a time: what every
// stream must decode to, whatever its distances.
struct RingModel {
  explicit RingModel(int exponent) : ring(size_t(1) << exponent), mask((1u << exponent) - 1) {}
  std::vector<uint8_t> ring;
  uint32_t mask, pos = 0;
  uint32_t recent[4] = {};  // most recent first
  Bytes out;
  StreamWriter w;
  void Put(uint8_t c) {
    ring[pos] = c;
    pos = (pos + 1) & mask;
    out.push_back(c);
  }
  void Copy(uint32_t d, int length) {
    uint32_t src = (pos - d - 1) & mask;
    for (int i = 0; i < length; ++i, src = (src + 1) & mask) Put(ring[src]);
  }
  void Literal(uint8_t c) {
    w.Literal(c);
    Put(c);
  }
  void New(uint32_t d, int length) {
    const int base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    length = std::clamp(length, base, base + 255);
    std::copy_backward(recent, recent + 3, recent + 4);
    recent[0] = d;
    w.NewDistance(d, length);
    Copy(d, length);
  }
  void Reuse(int k, int length) {
    length = std::clamp(length, k < 2 ? 2 : 3, (k < 2 ? 2 : 3) + 255);
    const uint32_t d = recent[k];
    std::copy_backward(recent, recent + k, recent + k + 1);
    recent[0] = d;
    w.Reuse(k, length);
    Copy(d, length);
  }
};

// Random streams on the smallest window (2 KiB, as short memory leaves it),
// where a chunk is nearly the whole ring: distances beyond the ring, just
// short of its size (the bytes right ahead of the write position), sources
// ahead of the write position, short gaps, every way of crossing the ring's
// end; several chunks, blocks and bit-input refills.
TEST_F(FastMatchCopy, RandomStreamsOnTheSmallestWindowMatchAPlainRing) {
  allocate_ = [](size_t n) -> uint8_t* {
    return n > (size_t(1) << kMinWindowExponent) + kWindowMargins ? nullptr : new uint8_t[n]();
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    RingModel m(kMinWindowExponent);
    uint32_t x = seed * 2654435761u;
    auto next = [&x](uint32_t n) {
      x = x * 1664525u + 1013904223u;
      return uint32_t((uint64_t(x >> 8) * n) >> 24);
    };
    const uint32_t size = 1u << kMinWindowExponent;
    while (m.out.size() < 120000) {
      const uint32_t what = next(16);
      const int length = int(2 + (next(4) == 0 ? next(258) : next(20)));
      if (what < 7) {
        m.Literal(uint8_t(next(256)));
      } else if (what < 9) {
        m.Reuse(int(next(4)), length);
      } else if (what < 11) {
        m.New(next(40), length);  // short gaps
      } else if (what < 13) {
        m.New(size - 1 - next(400), length);  // the oldest ring bytes
      } else if (what < 14) {
        m.New(next(4 * size), length);
      } else if (what < 15) {
        m.New(next(1u << 22), length);  // far beyond the ring
      } else {
        m.New(size + next(40), length);
      }
    }
    FileSpec f;
    f.name = "f";
    f.packed = m.w.Finish(size_t(1000 + seed * 3000));
    f.parameters = kMinWindowExponent - 10;
    f.unpacked = uint32_t(m.out.size());
    f.crc = AceCrc(m.out);
    Load(Concat({MainHeader({}), FileEntry(f)}));
    Extraction x2 = Extract();
    EXPECT_TRUE(x2.messages.empty()) << x2.messages[0];
    ASSERT_EQ(x2.files.count("f"), 1u);
    const Bytes& got = x2.files["f"];
    size_t diff = 0;
    while (diff < std::min(got.size(), m.out.size()) && got[diff] == m.out[diff]) ++diff;
    EXPECT_EQ(diff, m.out.size()) << "seed " << seed;
  }
}
}  // namespace
