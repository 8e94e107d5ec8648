// Archives from our writer, read by the strict reader: nothing in them may
// need a tolerance that only our own extractor has.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "acereview/assembler.h"
#include "acereview/strict_reader.h"
#include "pack/ace_writer.h"

namespace acereview {
namespace {

Bytes Words(size_t n, unsigned seed) {
  static const char* vocabulary[] = {"the ", "driver ", "display ", "mode ", "\r\n", "ZOVA ", "refresh ",
                                     "0x1F ", "install ", "= ", "; ", "resolution ", "colour ", "1024"};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = vocabulary[rng() % 14];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}
Bytes Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}
Bytes Counters(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i / 4) >> (8 * (i % 4)));
  return b;
}

AceEntryInput Input(const std::string& name, const Bytes& data, uint32_t time = 0x5A8C6B2Eu) {
  AceEntryInput e;
  e.name = name;
  e.data = data;
  e.useData = true;
  e.dosTime = time;
  return e;
}

void ExpectReadsBack(const std::vector<AceEntryInput>& inputs, const AceWriteOptions& options) {
  Bytes archive;
  int count = 0;
  std::string error;
  ASSERT_TRUE(WriteAceArchive(inputs, options, archive, count, error)) << error;
  const ReadArchive r = ReadStrictly(archive);
  for (const std::string& f : r.faults) ADD_FAILURE() << f;
  EXPECT_EQ(r.solid, options.solid);
  EXPECT_EQ(r.comment, options.comment);
  ASSERT_EQ(r.entries.size(), inputs.size());
  for (size_t k = 0; k < inputs.size(); ++k) {
    SCOPED_TRACE(inputs[k].name);
    EXPECT_EQ(r.entries[k].name, inputs[k].name);
    EXPECT_TRUE(r.entries[k].data == inputs[k].data);
    EXPECT_EQ(r.entries[k].time, inputs[k].dosTime);
    EXPECT_EQ(r.entries[k].comment, inputs[k].comment);
    EXPECT_EQ(r.entries[k].attributes & 0x10, inputs[k].directory ? 0x10u : 0u);
  }
}


struct Config {
  const char* what;
  AceWriteOptions options;
};

TEST(WriterForStrictReader, EntriesOfEveryKind) {
  AceEntryInput dir;
  dir.name = "USERDIR\\BIN";
  dir.directory = true;
  AceEntryInput commented = Input("USERDIR\\BIN\\notes.txt", Words(3000, 9));
  commented.comment = "notes, notes, notes: the same notes again and again";
  const Bytes text = Words(150000, 1);
  Bytes edited = text;
  for (size_t i = 0; i < edited.size(); i += 997) edited[i] ^= 0x20;
  const std::vector<AceEntryInput> inputs = {
      Input("empty", {}),
      dir,
      Input("USERDIR\\BIN\\one", Bytes(1, 'x')),
      Input("text.txt", text),
      Input("noise.bin", Noise(40000, 2)),
      Input("zeros.bin", Bytes(300000, 0)),
      Input("counters.bin", Counters(100000)),
      Input("text2.txt", edited),  // far copies back into text.txt when solid
      commented,
  };
  Config configs[] = {
      {"plain", {}},
      {"solid", {}},
      {"solid, level 9, comment", {}},
      {"level 1, 65536-symbol blocks", {}},
      {"stored", {}},
  };
  configs[1].options.solid = true;
  configs[2].options.solid = true;
  configs[2].options.level = 9;
  configs[2].options.comment = "Archive comment: Kelvaro Kelvaro Kelvaro";
  configs[3].options.level = 1;
  configs[3].options.blockSymbols = 65536;
  configs[4].options.store = true;
  for (const Config& c : configs) {
    SCOPED_TRACE(c.what);
    ExpectReadsBack(inputs, c.options);
  }
}

TEST(WriterForStrictReader, CommentsAtTheirLimits) {
  // The longest comments the writer accepts still fit the room the reader
  // gives them behind the header's fixed fields.
  for (size_t length : {1u, 2u, 600u, 1000u}) {
    SCOPED_TRACE(length);
    std::string text;
    std::mt19937 rng{unsigned(length)};
    while (text.size() < length) text += char('a' + rng() % 3);
    AceEntryInput e = Input("c", Bytes(5, 'c'));
    e.comment = text;
    AceWriteOptions options;
    options.comment = text;
    Bytes archive;
    int count = 0;
    std::string error;
    if (!WriteAceArchive({e}, options, archive, count, error)) continue;  // refused: fine
    const ReadArchive r = ReadStrictly(archive);
    for (const std::string& f : r.faults) ADD_FAILURE() << f;
    EXPECT_EQ(r.comment, text);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].comment, text);
  }
}

}  // namespace
}  // namespace acereview
