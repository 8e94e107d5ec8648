#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ace/fixture.h"
#include "ace/tables.h"

namespace {
// Code of every symbol as a bit string, read back from the lookup table.
std::vector<std::string> CodeStrings(std::vector<uint8_t> lengths, int bits) {
  std::vector<uint32_t> codes = CodesFor(lengths, bits);
  std::vector<std::string> out;
  for (size_t s = 0; s < lengths.size(); ++s) {
    std::string c;
    for (int i = lengths[s] - 1; i >= 0; --i) c += (codes[s] >> i & 1) ? '1' : '0';
    out.push_back(c);
  }
  return out;
}

struct CodeCase {
  std::vector<uint8_t> lengths;
  std::vector<uint16_t> order;
  std::vector<std::string> codes;
};

TEST(CodeTables, EqualLengthsGetCodesInTheSortsOrder) {
  const CodeCase cases[] = {
      {{3, 2, 3, 2, 2}, {2, 0, 4, 3, 1}, {"110", "00", "111", "01", "10"}},
      {{3, 3, 2, 1}, {0, 1, 2, 3}, {"111", "110", "10", "0"}},
      {{1, 2, 3, 3}, {3, 2, 1, 0}, {"0", "10", "110", "111"}},
  };
  for (const CodeCase& c : cases) {
    std::vector<uint8_t> keys = c.lengths;
    std::vector<uint16_t> order(keys.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = uint16_t(k);
    SortCodeLengths(keys.data(), order.data(), 0, int(keys.size()) - 1);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(CodeStrings(c.lengths, 3), c.codes);
  }
}

TEST(CodeTables, SortIsDescendingAndKeepsPairsOnAnyInput) {
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    int n = 1 + int(seed % 283);
    std::vector<uint8_t> keys(size_t(n) + 1, 0);
    std::vector<uint16_t> order(size_t(n) + 1);
    std::vector<uint8_t> original(n);
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      keys[k] = original[k] = uint8_t((seed >> 16) % (round % 2 ? 3 : 16));
      order[k] = uint16_t(k);
    }
    std::vector<uint32_t> items(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) items[k] = uint32_t(keys[k]) << 16 | uint32_t(k);
    SortCodeLengths(keys.data(), order.data(), 0, n - 1);
    SortPackedCodeLengths(items.data(), 0, n - 1);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(items[k], uint32_t(keys[k]) << 16 | order[k]) << "the packed sort leaves another order";
      EXPECT_EQ(keys[k], original[order[k]]);
      if (k) {
        EXPECT_GE(keys[k - 1], keys[k]);
      }
    }
  }
}

TEST(CodeTables, BuildRefusesCodesLongerThanTheTable) {
  uint16_t table[8];
  struct Case {
    std::vector<uint8_t> lengths;
    bool ok;
  } cases[] = {
      {{1, 1, 1}, true},         // full after two codes: the third is never handed out
      {{1, 2, 4}, false},        // a code longer than 3 bits reached before the table is full
      {{1, 1, 4}, true},         // table full before the long code is reached
      {{2, 9, 9}, false},
      {{2, 2}, true},            // incomplete: accepted
  };
  for (auto& c : cases) EXPECT_EQ(BuildDecodeTable(3, int(c.lengths.size()) - 1, c.lengths.data(), table), c.ok);
}

TEST(CodeTables, LoneSymbolOrNoneGetsOneBit) {
  uint16_t table[8] = {};
  std::vector<uint8_t> lone = {0, 0, 3, 0};
  ASSERT_TRUE(BuildDecodeTable(3, 3, lone.data(), table));
  EXPECT_EQ(lone[2], 1);
  EXPECT_EQ(table[0], 2);
  std::vector<uint8_t> none = {0, 0, 0};
  ASSERT_TRUE(BuildDecodeTable(3, 2, none.data(), table));
  int symbol = table[0];
  for (uint16_t t : table) EXPECT_EQ(t, symbol);  // whole table, one symbol
  EXPECT_EQ(none[symbol], 1);
}

TEST(CodeTables, ReadCodeTableRoundTripsAndClampsHighestSymbol) {
  std::vector<uint8_t> lengths(256, 0);
  for (int s = 0; s < 256; s += 3) lengths[s] = uint8_t(5 + s % 4);
  for (int highest : {255, 300}) {
    Bytes out;
    AceBitWriter w(out);
    PutCodeTable(w, lengths);
    w.Flush();
    if (highest == 300) {  // rewrite N to 300: only symbols 0..255 are described
      uint32_t first = out[0] | out[1] << 8 | out[2] << 16 | uint32_t(out[3]) << 24;
      first = (first & 0x007FFFFF) | (300u << 23);
      for (int i = 0; i < 4; ++i) out[i] = uint8_t(first >> (8 * i));
    }
    out.resize(out.size() + 8, 0);
    BitInput in;
    in.StartFromMemory(out.data(), out.size());
    std::vector<uint8_t> read(256, 99);
    uint16_t table[2048];
    ASSERT_TRUE(ReadCodeTable(in, 11, table, read.data(), 255));
    EXPECT_EQ(read, lengths);
  }
}

TEST(CodeTables, RunSymbolOnlyTableDecodesAsOneSymbol) {
  // U = 0: the only width symbol is the run symbol; every length ends as 0.
  Bytes out;
  AceBitWriter w(out);
  w.Put(20, 9);  // N
  w.Put(3, 4);   // L
  w.Put(0, 4);   // U
  w.Put(1, 3);   // width length of symbol 0
  for (int i = 0; i < 8; ++i) w.Put(0, 4);  // runs of 4..
  w.Flush();
  out.resize(64, 0);
  BitInput in;
  in.StartFromMemory(out.data(), out.size());
  std::vector<uint8_t> lengths(256, 7);
  uint16_t table[2048];
  ASSERT_TRUE(ReadCodeTable(in, 11, table, lengths.data(), 255));
  int symbol = table[0], ones = 0;
  for (uint16_t t : table) EXPECT_EQ(t, symbol);
  for (uint8_t l : lengths) ones += l;
  EXPECT_EQ(ones, 1);
  EXPECT_EQ(lengths[symbol], 1);
}

// The decoder's packed tables must hold what the plain table and lengths
// say, entry for entry, also where a code leaves entries free (0, or the
// width code's entries in the first 128) and for a lone symbol.
TEST(CodeTables, PackedTableMatchesThePlainTableEntryForEntry) {
  std::vector<std::vector<uint8_t>> cases;
  cases.push_back(std::vector<uint8_t>(kMainSymbols, 9));  // incomplete: half the table
  std::vector<uint8_t> few(kMainSymbols, 0);
  few[3] = 11, few[200] = 11, few[270] = 10;  // four entries filled
  cases.push_back(few);
  std::vector<uint8_t> lone(kLengthSymbols, 0);
  lone[77] = 5;  // a lone symbol: 64 entries, consumed with one bit
  cases.push_back(lone);
  std::vector<uint8_t> full(kLengthSymbols, 8);  // complete
  cases.push_back(full);
  std::vector<uint8_t> mixed(kMainSymbols, 0);
  for (int k = 0; k < kMainSymbols; ++k) mixed[size_t(k)] = uint8_t(k % 7 == 0 ? 0 : 4 + k % 8);
  cases.push_back(mixed);
  for (const auto& lengths : cases) {
    Bytes out;
    AceBitWriter w(out);
    PutCodeTable(w, lengths);
    w.Flush();
    out.resize(out.size() + 8, 0);
    const int highest = int(lengths.size()) - 1;
    BitInput plainIn, packedIn;
    plainIn.StartFromMemory(out.data(), out.size());
    packedIn.StartFromMemory(out.data(), out.size());
    uint16_t plain[2048], packed[2048];
    std::vector<uint8_t> read(kMainSymbols, 0);
    const bool ok = ReadCodeTable(plainIn, kTableBits, plain, read.data(), highest);
    ASSERT_EQ(ReadPackedCodeTable(packedIn, packed, highest), ok);
    ASSERT_TRUE(ok);
    for (int i = 0; i < 2048; ++i) {
      const uint16_t expect = uint16_t(plain[i] << kPackedLengthBits | std::min<int>(read[plain[i]], kTableBits));
      ASSERT_EQ(packed[i], expect) << "entry " << i;
    }
    EXPECT_EQ(plainIn.index * 32 + plainIn.bit, packedIn.index * 32 + packedIn.bit);
  }
}
}  // namespace
