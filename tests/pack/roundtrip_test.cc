// Archives from the writer, read back by the installer's extraction and by a
// literal-minded reference reader: both must give back every byte, name,
// attribute and time.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack/ace_writer.h"
#include "pack/decoder_run.h"
#include "pack/reference_reader.h"
#include "pack/test_data.h"

namespace {
// Keeps the archive together with the reference reader's view, so each case can check methods,
// block counts and match statistics.
struct Written {
  Bytes archive;
  RefArchive ref;
};

// Writes, then checks both readers against the input; returns the archive
// and the reference reader's view for case-specific checks.
Written WriteAndCheck(const std::vector<AceEntryInput>& entries, const AceWriteOptions& options) {
  Written w;
  int count = 0;
  std::string error;
  EXPECT_TRUE(WriteAceArchive(entries, options, w.archive, count, error)) << error;
  EXPECT_EQ(count, int(entries.size()));
  w.ref = ReadReferenceArchive(w.archive);
  EXPECT_TRUE(w.ref.ok) << w.ref.error;
  EXPECT_EQ(w.ref.entries.size(), entries.size());
  // Bounded by both sizes, so a short reference result cannot be indexed past its end.
  for (size_t i = 0; i < entries.size() && i < w.ref.entries.size(); ++i) {
    const RefEntry& r = w.ref.entries[i];
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(r.name, entries[i].name);
    EXPECT_TRUE(r.crcOk);
    // Directories carry no data and must come back with 0x10 added to their input attributes.
    EXPECT_TRUE(r.data == (entries[i].directory ? Bytes{} : entries[i].data));
    EXPECT_EQ(r.attributes, entries[i].attributes | (entries[i].directory ? 0x10u : 0u));
    EXPECT_EQ(r.dosTime, entries[i].dosTime);
    EXPECT_EQ(r.comment, entries[i].comment);
    // Every entry's flag 0x8000, like the main header's, must match the solid option.
    EXPECT_EQ(bool(r.flags & 0x8000), options.solid);
  }
  EXPECT_EQ(w.ref.comment, options.comment);
  EXPECT_EQ(bool(w.ref.mainFlags & 0x8000), options.solid);

  const DecoderRun run = RunInstallerDecoder(w.archive);
  EXPECT_EQ(run.extractError, 0);
  // The streamed front() is evaluated only when the expectation fails, so it is never called on an
  // empty list.
  EXPECT_TRUE(run.messages.empty()) << run.messages.front();
  EXPECT_EQ(run.filesDone, int(entries.size()));
  for (const AceEntryInput& e : entries) {
    SCOPED_TRACE(e.name);
    // Directories are only checked to be listed once in the attributes map. Files must exist with
    // identical bytes and time stamp.
    if (e.directory) {
      EXPECT_EQ(run.attributes.count(e.name), 1u);
      continue;
    }
    const auto it = run.files.find(e.name);
    if (it == run.files.end()) {
      ADD_FAILURE() << "installer did not write the file";
      continue;
    }
    EXPECT_TRUE(it->second == e.data) << "installer decoded different bytes";
    EXPECT_EQ(run.stamps.at(e.name), e.dosTime);
  }
  return w;
}

AceWriteOptions Opts(bool solid, bool store = false, int level = kAceDefaultLevel) {
  AceWriteOptions o;
  o.solid = solid;
  o.store = store;
  o.level = level;
  return o;
}

// The case checks depend on the indexes: 0 text, 1 directory, 2 records, 3 empty, 4 one byte, 5
// noise with attributes 0x21, 6 text. Entry 6 uses seed 1 like entry 0 and is exactly its first
// 20000 bytes, so solid mode can copy it.
std::vector<AceEntryInput> Mixed() {
  std::vector<AceEntryInput> v;
  v.push_back(MemoryEntry("README.TXT", TextLike(30000, 1)));
  AceEntryInput dir;
  dir.name = "APP\\BIN";
  dir.directory = true;
  dir.attributes = 0x10;
  dir.dosTime = 0x4A210000;
  v.push_back(dir);
  v.push_back(MemoryEntry("APP\\BIN\\ZOVA.DLL", Records(3000, 2)));
  v.push_back(MemoryEntry("APP\\BIN\\EMPTY.DAT", {}));
  v.push_back(MemoryEntry("APP\\BIN\\ONE.DAT", {0x42}));
  v.push_back(MemoryEntry("APP\\NOISE.BIN", Noise(5000, 3)));
  v.back().attributes = 0x21;
  v.push_back(MemoryEntry("OS2\\README2.TXT", TextLike(20000, 1)));  // repeats README.TXT's start
  return v;
}

struct Case {
  const char* name;
  std::vector<AceEntryInput> entries;
  AceWriteOptions options;
};

class RoundTrip : public ::testing::TestWithParam<int> {};

// Rebuilt on every call, by the test body and by the name generator alike, so its order and
// contents must not change between calls.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"stored", Mixed(), Opts(false, true)});
  cases.push_back({"level0_stores", Mixed(), Opts(true, false, 0)});
  cases.push_back({"method1", Mixed(), Opts(false)});
  cases.push_back({"solid", Mixed(), Opts(true)});
  cases.push_back({"fastest", Mixed(), Opts(true, false, 1)});
  cases.push_back({"smallest", Mixed(), Opts(true, false, kAceMaxLevel)});
  {
    // Adds an archive comment and comments on entries 0 and 2, the second one 301 bytes long.
    Case c{"comments", Mixed(), Opts(true)};
    c.options.comment = "Kelvaro ZOVA Graphics - archive comment, comment, comment";
    c.entries[0].comment = "aaaaaaaaaaaaaaaaaaaaaaabababababab readme";
    c.entries[2].comment = std::string(300, 'x') + "y";
    cases.push_back(c);
  }
  {
    // 200000 bytes in blocks of 1000 symbols must need at least 20 blocks.
    Case c{"fixed_small_blocks", {MemoryEntry("BIG.TXT", TextLike(200000, 4))}, Opts(false)};
    c.options.blockSymbols = 1000;
    cases.push_back(c);
  }
  {
    // Blocks of 65536 symbols carry a count of 0.
    Case c{"wrapped_block_count", {MemoryEntry("LETTERS.TXT", TextLike(400000, 5))}, Opts(false)};
    // A decoder that reads the count 0 as 65536 finds at least two blocks here.
    c.options.blockSymbols = 65536;
    cases.push_back(c);
  }
  cases.push_back({"incompressible", {MemoryEntry("RANDOM.BIN", Noise(300000, 6)),
                                      MemoryEntry("AFTER.TXT", TextLike(10000, 6))}, Opts(true)});
  // 200000 zero bytes, followed by a single 24-byte record.
  cases.push_back({"long_runs", {MemoryEntry("ZEROS.BIN", Bytes(200000, 0)),
                                 MemoryEntry("ABAB.BIN", Records(1, 0))}, Opts(true)});
  cases.push_back({"empty_archive", {}, Opts(true)});
  return cases;
}

TEST_P(RoundTrip, BothReadersAgree) {
  const Case c = Cases()[size_t(GetParam())];
  SCOPED_TRACE(c.name);
  const Written w = WriteAndCheck(c.entries, c.options);
  const std::string name = c.name;
  // The case name selects extra checks; entries[5] and entries[3] are Mixed()'s noise and empty
  // file.
  if (name == "stored" || name == "level0_stores") {
    for (const RefEntry& e : w.ref.entries) EXPECT_EQ(e.method, 0);
  }
  if (name == "method1" || name == "solid") {
    EXPECT_EQ(w.ref.entries[0].method, 1);
    EXPECT_EQ(w.ref.entries[5].method, 0) << "noise is stored";
    EXPECT_EQ(w.ref.entries[3].packedSize, 0u);
  }
  if (name == "fixed_small_blocks") {
    EXPECT_GE(w.ref.entries[0].blocks, 20);
  }
  if (name == "wrapped_block_count") {
    EXPECT_GE(w.ref.entries[0].blocks, 2);
  }
  if (name == "incompressible") {
    EXPECT_EQ(w.ref.entries[0].method, 0);
    EXPECT_EQ(w.ref.entries[0].packedSize, 300000u);
    EXPECT_EQ(w.ref.entries[1].method, 1);
  }
  if (name == "long_runs") {
    // 257 is the base of 2 plus the largest length symbol, 255, which is the longest match a
    // distance value up to 255 allows.
    EXPECT_EQ(w.ref.entries[0].longestMatch, 257u) << "distance 1 has a base of 2";
    EXPECT_LT(w.ref.entries[0].packedSize, 2000u);
  }
}

// One instance per case, indexed by position and named after it.
INSTANTIATE_TEST_SUITE_P(Writer, RoundTrip, ::testing::Range(0, int(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(Cases()[size_t(info.param)].name);
                         });

TEST(WriterSolid, LaterEntriesCopyFromEarlierOnes) {
  const Bytes text = TextLike(60000, 8);
  std::vector<AceEntryInput> v = {MemoryEntry("A.TXT", text), MemoryEntry("B.TXT", text)};
  const Written solid = WriteAndCheck(v, Opts(true));
  const Written plain = WriteAndCheck(v, Opts(false));
  // B.TXT equals A.TXT, so only solid mode lets it copy itself from one entry back. Without it,
  // B.TXT has to be coded on its own.
  EXPECT_LT(solid.ref.entries[1].packedSize, 200u);
  EXPECT_GT(plain.ref.entries[1].packedSize, 5000u);
  // The copy reaches back exactly one entry length.
  const auto& d = solid.ref.entries[1].newDistances;
  // Distance value 59999 reaches back 60000 bytes, which is one entry length.
  EXPECT_NE(std::find(d.begin(), d.end(), 60000u - 1), d.end());
}

TEST(WriterSolid, StoredEntryFeedsTheWindow) {
  const Bytes noise = Noise(40000, 9);
  std::vector<AceEntryInput> v = {MemoryEntry("NOISE1.BIN", noise), MemoryEntry("NOISE2.BIN", noise)};
  const Written w = WriteAndCheck(v, Opts(true));
  // The noise is stored, yet its bytes still enter the window, so the identical second entry
  // compresses to a few hundred bytes.
  EXPECT_EQ(w.ref.entries[0].method, 0);
  EXPECT_EQ(w.ref.entries[1].method, 1);
  EXPECT_LT(w.ref.entries[1].packedSize, 400u);
}

TEST(WriterDistances, EveryClassBoundaryAndTheWindowLimit) {
  // Each entry: fresh noise, then a 2 KiB stretch that repeats bytes from
  // exactly `back` bytes earlier; the only match there is at that distance.
  std::vector<uint32_t> backs = {1, 2, 3, 4};  // classes 0, 1 and both ends of 2
  // back-1 then spans each class: b=3 gives backs 5 and 8, that is values 4 and 7. b=20 ends at
  // 2^20 bytes back, the window's size.
  for (int b = 3; b <= 20; ++b) {
    backs.push_back((1u << (b - 1)) + 1);  // lowest distance value of class b
    backs.push_back(1u << b);              // highest
  }
  // 256/257 and 8192/8193 (where the base length grows) are among them.
  std::vector<AceEntryInput> v;
  for (uint32_t back : backs) {
    Bytes d = Noise(back, back);
    const size_t stretch = 2048 + back / 8;  // long enough to pay for the noise's tables
    // Each appended byte copies the one back positions earlier, so the stretch repeats the noise
    // at exactly that distance.
    for (size_t k = 0; k < stretch; ++k) d.push_back(d[d.size() - back]);
    v.push_back(MemoryEntry("BACK" + std::to_string(back), d));
  }
  const Written w = WriteAndCheck(v, Opts(false));
  for (size_t i = 0; i < backs.size(); ++i) {
    SCOPED_TRACE(backs[i]);
    const RefEntry& e = w.ref.entries[i];
    ASSERT_EQ(e.method, 1);
    // Distance value 0 is also where the recent distances start.
    bool used = backs[i] == 1 && e.repUses[0] > 0;
    for (uint32_t d : e.newDistances) used |= d == backs[i] - 1;
    EXPECT_TRUE(used);
  }
}

TEST(WriterDistances, NothingBeyondTheWindow) {
  Bytes d = Noise((1u << 20) + 1, 77);
  // 2^20+1 bytes of noise, then 200000 bytes that repeat from 2^20+1 back, one byte beyond the
  // window.
  for (size_t k = 0; k < 200000; ++k) d.push_back(d[d.size() - (1u << 20) - 1]);
  const Written w = WriteAndCheck({MemoryEntry("FAR.BIN", d)}, Opts(true));
  EXPECT_EQ(w.ref.entries[0].method, 0) << "the only repeat lies beyond the window";
  for (const RefEntry& e : w.ref.entries)
    for (uint32_t dist : e.newDistances) EXPECT_LT(dist, 1u << 20);
}

TEST(WriterMatches, RecentDistancesAndLongFarMatches) {
  const Written w = WriteAndCheck({MemoryEntry("RECS.DAT", Records(20000, 10))}, Opts(false));
  const RefEntry& e = w.ref.entries[0];
  EXPECT_GT(e.repUses[0] + e.repUses[1] + e.repUses[2] + e.repUses[3], 100u);

  Bytes far = Noise(20000, 11);
  const Bytes copy(far.begin(), far.begin() + 3000);
  far.insert(far.end(), copy.begin(), copy.end());
  // The 3000-byte copy lies 20000 bytes back, a value above 8191 with base 4, so its longest match
  // is 4 + 255 = 259.
  const Written f = WriteAndCheck({MemoryEntry("FAR.DAT", far)}, Opts(false));
  EXPECT_EQ(f.ref.entries[0].longestFar, 259u);
}

TEST(WriterOutput, SameInputSameBytes) {
  // Writing the same input twice must give identical bytes, in solid and non-solid mode.
  for (bool solid : {false, true}) {
    Bytes a, b;
    int n = 0;
    std::string error;
    ASSERT_TRUE(WriteAceArchive(Mixed(), Opts(solid), a, n, error));
    ASSERT_TRUE(WriteAceArchive(Mixed(), Opts(solid), b, n, error));
    EXPECT_TRUE(a == b);
  }
}

TEST(WriterOutput, SmallerThanItsInputAndCreationTimeFromEntries) {
  Bytes out;
  int n = 0;
  std::string error;
  std::vector<AceEntryInput> v = Mixed();
  // 0x7F000000 is larger than every other entry's time in Mixed(), and the creation time must
  // equal it.
  v[2].dosTime = 0x7F000000;
  ASSERT_TRUE(WriteAceArchive(v, Opts(true), out, n, error));
  const RefArchive r = ReadReferenceArchive(out);
  EXPECT_EQ(r.creationTime, 0x7F000000u);
  size_t input = 0;
  for (const auto& e : v) input += e.data.size();
  // The output must be under half of the summed data sizes.
  EXPECT_LT(out.size(), input / 2);
}
}  // namespace
