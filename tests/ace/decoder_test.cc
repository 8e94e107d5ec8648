// The method-1 decoder on hand-assembled streams, checked against a plain
// model of what each symbol means.
#include <gtest/gtest.h>

#include <algorithm>

#include "ace/decompressor.h"
#include "ace/harness.h"
#include "ace/reader.h"

namespace {
// Reference: what the symbols produce.
struct Model {
  Bytes out;
  uint32_t ring[4] = {};
  int index = 0;
  StreamWriter w;
  void Literal(uint8_t c) {
    out.push_back(c);
    w.Literal(c);
  }
  void Copy(uint32_t d, int length) {
    for (int i = 0; i < length; ++i) out.push_back(out[out.size() - d - 1]);
  }
  // Lengths outside what the distance's base allows are moved into range.
  void New(uint32_t d, int length) {
    int base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
    length = std::clamp(length, base, base + 255);
    index = (index + 1) & 3;
    ring[index] = d;
    w.NewDistance(d, length);
    Copy(d, length);
  }
  void Reuse(int k, int length) {
    uint32_t d = ring[(index - k) & 3];
    for (int c = k; c >= 1; --c) ring[(index - c) & 3] = ring[(index - c + 1) & 3];
    ring[index] = d;
    w.Reuse(k, length);
    Copy(d, length);
  }
};

Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& c : b) c = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return b;
}

FileSpec Method1(const std::string& name, const Bytes& stream, const Bytes& data) {
  FileSpec s;
  s.name = name;
  s.packed = stream;
  s.unpacked = uint32_t(data.size());
  s.crc = AceCrc(data);
  return s;
}

class DecoderStreams : public AceHarness {
 protected:
  // One-entry archive; the extracted bytes must equal the model's.
  void ExpectDecodes(Model& m, size_t blockSize = 32767) {
    Bytes stream = m.w.Finish(blockSize);
    Load(Concat({MainHeader({}), FileEntry(Method1("f", stream, m.out))}));
    Extraction x = Extract();
    EXPECT_TRUE(x.messages.empty()) << x.messages[0];
    ASSERT_EQ(x.files.count("f"), 1u);
    const Bytes& got = x.files["f"];
    size_t diff = 0;
    while (diff < std::min(got.size(), m.out.size()) && got[diff] == m.out[diff]) ++diff;
    EXPECT_TRUE(got == m.out) << "sizes " << got.size() << " " << m.out.size() << " first difference at "
                              << diff;
  }
};

TEST_F(DecoderStreams, LiteralsAndEveryDistanceClass) {
  Model m;
  for (uint8_t c : Noise(600000, 7)) m.Literal(c);
  // Class b covers values 2^(b-1) .. 2^b - 1; try both ends of each.
  for (int b = 0; b <= 20; ++b) {
    uint32_t low = b <= 1 ? uint32_t(b) : 1u << (b - 1);
    uint32_t high = b <= 1 ? uint32_t(b) : (1u << b) - 1;
    for (uint32_t d : {low, high})
      if (d < 600000) m.New(d, 2 + (b * 37 + d) % 200);
  }
  for (int length : {4, 5, 259}) m.New(8192, length);  // base 4: 4..259
  for (int length : {3, 258}) m.New(8191, length);     // base 3: 3..258
  m.New(255, 257);  // base 2: longest is 257
  ExpectDecodes(m);
}

TEST_F(DecoderStreams, RecentDistancesMoveToTheFront) {
  Model m;
  for (uint8_t c : Noise(400, 3)) m.Literal(c);
  m.New(100, 5);
  m.New(200, 5);
  m.New(300, 5);
  m.Reuse(2, 3);  // distance 100 with base 3; order becomes 100, 300, 200, 0
  EXPECT_EQ(m.ring[m.index], 100u);
  EXPECT_EQ(m.ring[(m.index - 1) & 3], 300u);
  m.Reuse(0, 2);  // 100 again, order unchanged
  m.Reuse(3, 9);  // the oldest: 0
  m.Reuse(1, 4);
  ExpectDecodes(m);
}

TEST_F(DecoderStreams, BlockBoundariesAndTheFullCountBlock) {
  for (size_t blockSize : {size_t(1), size_t(5), size_t(65536)}) {
    Model m;
    for (uint8_t c : Noise(blockSize == 1 ? 3000 : 70000, 11)) m.Literal(c);
    for (int i = 0; i < 50; ++i) m.New(uint32_t(i * 997 % 2900), 20 + i);
    ExpectDecodes(m, blockSize);
  }
}

TEST_F(DecoderStreams, MatchesWrapAroundTheWindow) {
  Model m;
  for (uint8_t c : Noise(1048576 - 100, 5)) m.Literal(c);
  for (int i = 0; i < 40; ++i) m.New(uint32_t(1 + i * 7), 259);  // across the end
  m.New(1048575 - 300, 200);  // from the far end of the window
  ExpectDecodes(m, 65536);
}

TEST_F(DecoderStreams, SolidEntriesContinueTheWindow) {
  Bytes first = Noise(5000, 9);
  Model m;  // the second entry copies only from the first
  m.out = first;
  m.New(4999, 259);
  m.New(1234, 100);
  Bytes second(m.out.begin() + 5000, m.out.end());
  Bytes stream = m.w.Finish();
  for (uint16_t flags : {uint16_t(0x8000), uint16_t(0)}) {
    FileSpec a = StoredFile("a", first);
    FileSpec b = Method1("b", stream, second);
    a.flags = b.flags = flags ? 0x8001 : 0x0001;
    Load(Concat({MainHeader(WithFlags(flags)), FileEntry(a), FileEntry(b)}));
    Extraction x = Extract();
    EXPECT_EQ(x.files["a"], first);
    if (flags) {
      EXPECT_TRUE(x.messages.empty());
      EXPECT_EQ(x.files["b"], second);
    } else {
      EXPECT_TRUE(x.Has("CRC check error!"));  // a fresh window cannot hold entry a
    }
  }
}

TEST_F(DecoderStreams, TruncatedStreamEndsTheEntryWithACrcError) {
  Model m;
  for (uint8_t c : Noise(100000, 1)) m.Literal(c);
  Bytes stream = m.w.Finish();
  stream.resize(stream.size() / 3);
  FileSpec s = Method1("f", stream, m.out);
  Load(Concat({MainHeader({}), FileEntry(s)}));
  Extraction x = Extract();
  EXPECT_TRUE(x.Has("CRC check error!"));
  ASSERT_EQ(x.files.count("f"), 1u);  // kept, as every CRC failure
  EXPECT_LT(x.files["f"].size(), m.out.size());  // never padded with garbage
}

TEST_F(DecoderStreams, OutputStopsAtTheAnnouncedSize) {
  Model m;
  m.Literal('x');
  m.New(0, 259);  // runs 258 bytes past a size of 2
  Bytes stream = m.w.Finish();
  FileSpec s = Method1("f", stream, {'x', 'x'});
  s.unpacked = 2;
  s.crc = AceCrc({'x', 'x'});
  Load(Concat({MainHeader({}), FileEntry(s)}));
  Extraction x = Extract();
  EXPECT_EQ(x.files["f"], Bytes({'x', 'x'}));
  EXPECT_TRUE(x.messages.empty());
}

TEST_F(DecoderStreams, BrokenTableFillsTheChunkAndFailsTheCrc) {
  // N, L, U and width lengths that over-subscribe the width code.
  Bytes stream;
  AceBitWriter w(stream);
  w.Put(10, 9);
  w.Put(0, 4);
  w.Put(3, 4);
  for (int k = 0; k < 4; ++k) w.Put(1, 3);
  w.Flush();
  stream.resize(64, 0);
  FileSpec s = Method1("f", stream, Bytes(5000, 'a'));
  Load(Concat({MainHeader({}), FileEntry(s)}));
  Extraction x = Extract();
  EXPECT_TRUE(x.Has("CRC check error!"));
  EXPECT_LE(x.files["f"].size(), 5000u);
}

TEST_F(DecoderStreams, CommentsAreDecodedFromTheHeader) {
  // Literals, then symbol 257 copies 3 bytes from where "ab" was seen last.
  std::vector<uint32_t> codes = CodesFor(std::vector<uint8_t>(kMainSymbols, 9), kTableBits);
  Bytes packed;
  AceBitWriter w(packed);
  const std::string text = "abcab";
  w.Put(8, 15);
  PutCodeTable(w, std::vector<uint8_t>(kMainSymbols, 9));
  for (char c : text) w.Put(codes[uint8_t(c)], 9);
  w.Put(codes[257], 9);
  w.Flush();
  FileSpec f = StoredFile("f", Text("data"));
  f.comment = packed;
  MainSpec commented;
  commented.comment = packed;
  Load(Concat({MainHeader(commented), FileEntry(f)}));
  Extraction x = Extract();
  ASSERT_EQ(x.comments.size(), 2u);
  EXPECT_EQ(x.comments[0], "abcabcab");
  EXPECT_EQ(x.comments[1], "abcabcab");
  EXPECT_EQ(x.files["f"], Text("data"));
}
}  // namespace
