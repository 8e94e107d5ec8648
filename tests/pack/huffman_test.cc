// Code lengths and code order: the writer must hand out exactly the codes the
// installer's table builder derives from the lengths alone.
#include <gtest/gtest.h>

#include "ace/tables.h"
#include "pack/ace_huffman.h"

namespace {
// Renders the low len bits of code, most significant first. A length of 0 gives an empty string,
// as for unused symbols.
std::string Bits(uint32_t code, int len) {
  std::string s;
  for (int k = len - 1; k >= 0; --k) s += char('0' + ((code >> k) & 1));
  return s;
}

// Equal lengths do not simply take codes in symbol order. With lengths 3, 3, 2, 1, symbol 1 gets
// 110 and symbol 0 gets 111, so the writer must mirror the installer's sort.
TEST(CodeOrder, EqualLengthsFollowTheTableBuildersSort) {
  struct Row {
    std::vector<uint8_t> lengths;
    std::vector<std::string> codes;
  };
  const Row rows[] = {
      {{3, 2, 3, 2, 2}, {"110", "00", "111", "01", "10"}},
      {{3, 3, 2, 1}, {"111", "110", "10", "0"}},
      {{1, 2, 3, 3}, {"0", "10", "110", "111"}},
      {{0, 1, 0}, {"", "0", ""}},
  };
  for (const Row& r : rows) {
    const std::vector<uint32_t> codes = AssignCodes(r.lengths, int(r.lengths.size()));
    for (size_t s = 0; s < r.lengths.size(); ++s)
      EXPECT_EQ(Bits(codes[s], r.lengths[s]), r.codes[s]) << "symbol " << s;
  }
}

TEST(CodeOrder, SortLeavesTheDocumentedOrder) {
  uint8_t keys[] = {3, 2, 3, 2, 2, 0};
  uint16_t order[] = {0, 1, 2, 3, 4, 5};
  // Longer lengths come first. Index 4 moves to position 2, which shows that the upper bound 4
  // lies inside the sorted range.
  SortCodeLengths(keys, order, 0, 4);
  EXPECT_EQ(std::vector<uint16_t>(order, order + 5), (std::vector<uint16_t>{2, 0, 4, 3, 1}));
}

// Frequency shapes that stress the limit: Fibonacci counts make the deepest
// unlimited trees; flat, single and sparse ones check the small cases.
std::vector<uint32_t> Shape(int kind, int n) {
  std::vector<uint32_t> f(n, 0);
  uint64_t a = 1, b = 1;
  for (int s = 0; s < n; ++s) {
    switch (kind) {
      // Fibonacci counts are capped at 2^30 so the uint32 values stay in range across the whole
      // alphabet.
      case 0: f[s] = uint32_t(std::min<uint64_t>(a, 1u << 30)), std::tie(a, b) = std::make_pair(b, a + b); break;
      case 1: f[s] = 1; break;
      case 2: f[s] = s == n / 2 ? 5 : 0; break;
      case 3: f[s] = s % 17 == 0 ? uint32_t(1000 + s) : 0; break;
      case 4: f[s] = uint32_t((s * 7919u) % 1000 + (s < 10 ? 1000000 : 0)); break;
      default: f[s] = s == 3 || s == 9 ? 1 : 0; break;
    }
  }
  return f;
}

TEST(CodeLengths, LimitedCompleteAndBuiltByTheInstallersTable) {
  struct Alphabet {
    int symbols, maxBits;
  };
  // For the 16-symbol alphabet, shape 3 leaves only symbol 0 in use, because 17 exceeds the last
  // index. This is a single-symbol case.
  for (Alphabet a : {Alphabet{283, 11}, Alphabet{256, 11}, Alphabet{16, 7}}) {
    for (int kind = 0; kind < 6; ++kind) {
      SCOPED_TRACE(testing::Message() << a.symbols << " symbols, shape " << kind);
      const std::vector<uint32_t> freqs = Shape(kind, a.symbols);
      std::vector<uint8_t> lengths = BuildCodeLengths(freqs, a.maxBits);
      uint64_t kraft = 0;
      int used = 0, highest = 0;
      for (int s = 0; s < a.symbols; ++s) {
        EXPECT_LE(lengths[s], a.maxBits);
        EXPECT_EQ(lengths[s] != 0, freqs[s] != 0);
        // Each used length l adds 2^(maxBits - l). For example, lengths 1, 2, 2 with 11 bits give
        // 1024 + 512 + 512 = 2048, which is exactly a complete code.
        if (lengths[s]) kraft += 1ull << (a.maxBits - lengths[s]), ++used, highest = s;
      }
      if (used > 1) {
        EXPECT_EQ(kraft, 1ull << a.maxBits) << "code is complete";
      } else {
        // A single used symbol cannot form a complete code, so it must get length 1.
        EXPECT_EQ(lengths[highest], 1);
      }
      // Every code leads the installer's lookup table to its own symbol.
      const std::vector<uint32_t> codes = AssignCodes(lengths, highest + 1);
      std::vector<uint16_t> table(size_t(1) << a.maxBits, 0xFFFF);
      std::vector<uint8_t> copy = lengths;
      ASSERT_TRUE(BuildDecodeTable(a.maxBits, highest, copy.data(), table.data()));
      for (int s = 0; s <= highest; ++s) {
        if (!lengths[s]) continue;
        // A code of length l fills 2^(maxBits - l) consecutive table slots, starting at code <<
        // (maxBits - l).
        const uint32_t first = codes[s] << (a.maxBits - lengths[s]);
        for (uint32_t k = 0; k < (1u << (a.maxBits - lengths[s])); ++k)
          ASSERT_EQ(table[first + k], s) << "symbol " << s;
      }
    }
  }
}

TEST(CodeLengths, NoSymbolStillGivesOneCode) {
  // Even with all frequencies zero, symbol 0 gets length 1, so at least one code exists.
  const std::vector<uint8_t> l = BuildCodeLengths(std::vector<uint32_t>(256, 0), 11);
  EXPECT_EQ(l[0], 1);
}
}  // namespace
