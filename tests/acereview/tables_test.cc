// The table builder and the bit order against worked examples: which symbol
// gets which code among equal lengths is part of the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ace/bitinput.h"
#include "ace/tables.h"

namespace {

// Decodes every code of a 2^bits table back to its bit string.
std::vector<std::string> CodesOf(const std::vector<uint8_t>& lengths, int bits) {
  std::vector<uint8_t> l = lengths;
  std::vector<uint16_t> table(size_t(1) << bits, 0xFFFF);
  EXPECT_TRUE(BuildDecodeTable(bits, int(l.size()) - 1, l.data(), table.data()));
  std::vector<std::string> codes(l.size());
  for (size_t s = 0; s < l.size(); ++s) {
    for (uint32_t v = 0; v < table.size(); ++v) {
      if (table[v] != s) continue;
      for (int k = 0; k < l[s]; ++k) codes[s] += char('0' + ((v >> (bits - 1 - k)) & 1));
      break;
    }
  }
  return codes;
}

TEST(TableOrder, WorkedExamples) {
  struct Case {
    std::vector<uint8_t> lengths;
    std::vector<std::string> codes;
  } cases[] = {
      {{3, 2, 3, 2, 2}, {"110", "00", "111", "01", "10"}},
      {{3, 3, 2, 1}, {"111", "110", "10", "0"}},
      {{1, 2, 3, 3}, {"0", "10", "110", "111"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodesOf(c.lengths, 3), c.codes);
}

TEST(TableOrder, BitsComeFromTheTopOfLittleEndianWords) {
  const uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 0xE4, 0x36, 0x95, 0x89};
  static BitInput in;
  in.StartFromMemory(bytes, sizeof bytes);
  std::string bits;
  for (int k = 0; k < 8; ++k) bits += char('0' + in.Read(1));
  EXPECT_EQ(bits, "00010010");
  in.Skip(24);
  EXPECT_EQ(in.Read(9), 275u);  // a coded table's N, L and U
  EXPECT_EQ(in.Read(4), 2u);
  EXPECT_EQ(in.Read(4), 10u);
}

}  // namespace
