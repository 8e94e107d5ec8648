// Coded tables: whatever lengths the writer sends, a reader following the
// format gets the same lengths back and stops exactly where the writer did.
#include <gtest/gtest.h>

#include "pack/ace_code_table.h"
#include "pack/reference_reader.h"

namespace {
TEST(CodeTable, LengthsSurviveTheirCoding) {
  struct Row {
    const char* what;
    int symbols;
    std::vector<std::pair<int, uint8_t>> set;  // symbol, length
    uint8_t fill;                              // length of all other symbols
  };
  const Row rows[] = {
      {"lone symbol 0", 256, {{0, 1}}, 0},
      {"lone high symbol", 283, {{282, 1}}, 0},
      {"flat 8 bits", 256, {}, 8},
      {"flat 8 bits plus two", 283, {{256, 9}, {260, 9}}, 8},
      {"long zero runs", 283, {{3, 2}, {100, 3}, {101, 3}, {250, 2}}, 0},
      {"full range 1..11", 283, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}}, 0},
      {"runs of equal non-zero", 256, {{0, 4}, {255, 4}}, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> lengths(size_t(r.symbols), r.fill);
    for (auto [s, l] : r.set) lengths[size_t(s)] = l;
    std::vector<uint8_t> packed;
    AceBitWriter bits(packed);
    const uint64_t cost = WriteCodeTable(lengths, &bits);
    EXPECT_EQ(cost, WriteCodeTable(lengths, nullptr));
    EXPECT_EQ(cost, bits.BitCount());
    bits.Flush();
    std::vector<uint8_t> back;
    size_t used = 0;
    ReadReferenceCodeTable(packed, r.symbols - 1, back, used);
    EXPECT_EQ(used, cost);
    EXPECT_EQ(back, lengths);
  }
}
}  // namespace
