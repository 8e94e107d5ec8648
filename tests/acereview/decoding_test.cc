// Method-1 streams assembled symbol by symbol: every distance class, recent
// distances, base lengths, block heads and counters, bit refills.
#include <gtest/gtest.h>

#include <random>

#include "acereview/assembler.h"
#include "acereview/run.h"

namespace acereview {
namespace {

struct Op {
  enum Kind { kLiteral, kNew, kReuse } kind;
  uint32_t value;  // byte, distance or k
  uint32_t length;
};

// Two different code sets, so a block head that is missed or misread shows.
struct Codes {
  std::vector<uint8_t> main, len;
};
Codes CodeSet(int which) {
  if (which == 0) return {FlatLengths(283, 283, 9), FlatLengths(256, 256, 8)};
  Codes c{std::vector<uint8_t>(283, 0), std::vector<uint8_t>(256, 0)};
  for (int s = 0; s < 283; ++s) c.main[size_t(s)] = s < 128 ? 8 : s < 256 ? 9 : 10;
  for (int s = 0; s < 256; ++s) c.len[size_t(s)] = s < 64 ? 7 : 9;
  return c;
}

// Emits ops in blocks of at most perBlock symbols, alternating code sets.
Bytes Emit(LzStream& z, const std::vector<Op>& ops, size_t perBlock) {
  for (size_t at = 0, block = 0; at < ops.size(); ++block) {
    const size_t count = std::min(perBlock, ops.size() - at);
    const Codes c = CodeSet(int(block % 2));
    z.Block(c.main, c.len, uint32_t(count));
    for (size_t k = at; k < at + count; ++k) {
      const Op& op = ops[k];
      if (op.kind == Op::kLiteral)
        z.Literal(uint8_t(op.value));
      else if (op.kind == Op::kNew)
        z.NewDistance(op.value, op.length);
      else
        z.Reuse(int(op.value), op.length);
    }
    at += count;
  }
  return z.Finish();
}

Bytes OneEntryArchive(const Bytes& packed, const Bytes& expected, const std::string& name = "a.bin") {
  EntrySpec e;
  e.name = name;
  e.packed = packed;
  e.unpacked = uint32_t(expected.size());
  e.crc = Crc(expected);
  return Join({MainHeader({}), Entry(e)});
}

using Decoding = ExtractionTest;

TEST_F(Decoding, EveryDistanceClassRecentDistancesAndBlocks) {
  std::mt19937 rng(7);
  std::vector<Op> ops;
  uint64_t produced = 0;
  int newCount = 0;
  auto lengthFor = [&](uint32_t base) { return base + rng() % 256; };
  for (int round = 0; produced < (uint64_t(1) << 20) + 300000; ++round) {
    for (int k = 0; k < 3; ++k) ops.push_back({Op::kLiteral, uint32_t(rng() & 0xFF), 1}), ++produced;
    const int cls = round % 21;  // classes 0..20 fit in the window
    uint32_t lo = cls < 2 ? uint32_t(cls) : 1u << (cls - 1), hi = cls < 2 ? lo : (1u << cls) - 1;
    if (lo + 1 > produced) continue;
    hi = uint32_t(std::min<uint64_t>(hi, produced - 1));
    const uint32_t d = lo + rng() % (hi - lo + 1);
    const uint32_t base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    const uint32_t length = lengthFor(base);
    ops.push_back({Op::kNew, d, length});
    produced += length;
    if (++newCount >= 4 && round % 5 == 0) {
      const uint32_t k = rng() % 4;
      const uint32_t len = (k < 2 ? 2 : 3) + rng() % 256;
      ops.push_back({Op::kReuse, k, len});
      produced += len;
    }
  }
  // Classes 21 and 22 only wrap in a 1 MiB window, but they must still
  // consume their 20 and 21 extra bits.
  ops.push_back({Op::kNew, (1u << 20) + 5, 9});
  ops.push_back({Op::kNew, (1u << 21) + 12345, 40});
  ops.push_back({Op::kLiteral, 'z', 1});

  LzStream z;
  const Bytes packed = Emit(z, ops, 30000);
  ASSERT_GT(packed.size(), 9000u);  // at least two refills of the bit input
  Outcome o = Run(OneEntryArchive(packed, z.out));
  EXPECT_TRUE(o.messages.empty()) << o.messages.front();
  ASSERT_EQ(o.files.count("a.bin"), 1u);
  const Bytes& got = o.files.at("a.bin");
  size_t first = 0;
  while (first < got.size() && first < z.out.size() && got[first] == z.out[first]) ++first;
  EXPECT_EQ(first, z.out.size()) << "first difference at byte " << first << " of " << z.out.size();
}

TEST_F(Decoding, RecentDistanceRulesAndBaseLengths) {
  struct Case {
    const char* what;
    std::vector<Op> tail;
  } cases[] = {
      // 300, 200, 100 are recent; symbol 258 takes 100 with base 3 and moves it
      // to the front, after which 256 repeats it with base 2.
      {"reuse third", {{Op::kReuse, 2, 3}, {Op::kReuse, 0, 2}, {Op::kReuse, 1, 2}}},
      {"reuse oldest", {{Op::kReuse, 3, 3}, {Op::kReuse, 3, 5}, {Op::kReuse, 0, 2}}},
      {"reuse second", {{Op::kReuse, 1, 2}, {Op::kReuse, 1, 2}, {Op::kReuse, 2, 4}}},
      {"base lengths", {{Op::kNew, 255, 2}, {Op::kNew, 256, 3}, {Op::kNew, 8191, 3}, {Op::kNew, 8192, 4},
                        {Op::kNew, 0, 257}, {Op::kNew, 9000, 259}, {Op::kNew, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(3);
    std::vector<Op> ops;
    for (int i = 0; i < 9000; ++i) ops.push_back({Op::kLiteral, uint32_t(rng() & 0xFF), 1});
    ops.push_back({Op::kNew, 100, 2});
    ops.push_back({Op::kNew, 200, 2});
    ops.push_back({Op::kNew, 300, 3});
    ops.insert(ops.end(), c.tail.begin(), c.tail.end());
    LzStream z;
    Outcome o = Run(OneEntryArchive(Emit(z, ops, 32767), z.out));
    EXPECT_TRUE(o.messages.empty());
    EXPECT_TRUE(o.files["a.bin"] == z.out);
  }
}

TEST_F(Decoding, BlockCountOfZeroMeans65536Symbols) {
  LzStream z;
  const Codes a = CodeSet(0), b = CodeSet(1);
  z.Block(a.main, a.len, 0);
  for (int i = 0; i < 65536; ++i) z.Literal(uint8_t(i * 7 + (i >> 9)));
  z.Block(b.main, b.len, 3);
  z.Literal('x');
  z.NewDistance(70000, 200);
  z.Literal('y');
  Outcome o = Run(OneEntryArchive(z.Finish(), z.out));
  EXPECT_TRUE(o.messages.empty());
  EXPECT_TRUE(o.files["a.bin"] == z.out);
}

// Coded tables in their rarer forms: runs that overshoot N, N above the
// alphabet, an offset, a run symbol far above the values, no runs at all.
TEST_F(Decoding, CodedTableForms) {
  struct Case {
    const char* what;
    TableForm main, len;
  } cases[] = {
      {"offset and wide run symbol", {1, 15, true, -1}, {1, 14, true, -1}},
      {"no runs", {0, -1, false, -1}, {0, -1, false, -1}},
      {"N above the alphabet", {0, -1, true, 300}, {0, -1, true, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> main(283, 0), len(256, 0);
    // A few literals and class 3 (distances 4..7), lengths 0..3 only.
    for (int s : {65, 66, 67, 68, 69, 70, 263}) main[size_t(s)] = s == 263 ? 2 : 4;
    main[size_t('G')] = 3;  // 6 * 1/16 + 1/8 + 1/4 < 1
    for (int l = 0; l < 4; ++l) len[size_t(l)] = 2;
    // N = 300 is written only where the highest coded symbol is the last one.
    TableForm mainForm = c.main, lenForm = c.len;
    if (mainForm.declaredN == 300) main[282] = 5;
    if (lenForm.declaredN == 300) len[255] = 3, len[3] = 3;
    LzStream z;
    PutCodeTable(z.bits, main, mainForm);
    PutCodeTable(z.bits, len, lenForm);
    z.bits.Put(9, 15);
    z.mainLengths = main;
    z.lenLengths = len;
    z.mainCodes = CodesFor(main, 11);
    z.lenCodes = CodesFor(len, 11);
    for (char ch : std::string("ABCDEFG")) z.Literal(uint8_t(ch));
    z.NewDistance(5, 3);
    z.NewDistance(6, 4);
    Outcome o = Run(OneEntryArchive(z.Finish(), z.out));
    EXPECT_TRUE(o.messages.empty());
    EXPECT_TRUE(o.files["a.bin"] == z.out);
  }
}

// A coded table with run symbol 0: every width symbol is a run, every length
// ends as 0, and the whole table decodes as one symbol with a 1-bit code:
// the symbol the sort leaves in front, for N = 5 symbol 3.
TEST_F(Decoding, RunSymbolZeroGivesOneSymbol) {
  uint8_t keys[7] = {};
  uint16_t order[7] = {0, 1, 2, 3, 4, 5, 6};
  SortKeys(keys, order, 0, 5);
  ASSERT_EQ(order[0], 3);
  BitSink bits;
  for (int table = 0; table < 2; ++table) {
    bits.Put(5, 9);  // N
    bits.Put(0, 4);  // L
    bits.Put(0, 4);  // U
    bits.Put(2, 3);  // width length of symbol 0 (taken as 1 for decoding)
    bits.Put(0, 1);  // run symbol ...
    bits.Put(3, 4);  // ... of 7 zeros, past N = 5
  }
  bits.Put(4, 15);
  bits.Put(0, 4);  // four 1-bit codes
  const Bytes expected(4, 3);
  Outcome o = Run(OneEntryArchive(bits.Finish(), expected));
  EXPECT_TRUE(o.messages.empty());
  EXPECT_TRUE(o.files["a.bin"] == expected);
}

}  // namespace
}  // namespace acereview
