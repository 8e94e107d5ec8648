// The entry walk: refusals and their messages and codes, solid archives,
// declined and filtered entries, names, time stamps, comments.
#include <gtest/gtest.h>

#include <random>

#include "acereview/assembler.h"
#include "acereview/run.h"
#include "payload/variables.h"

namespace acereview {
namespace {

EntrySpec StoredSpec(const std::string& name, const Bytes& data) {
  EntrySpec e;
  e.name = name;
  e.method = 0;
  e.packed = data;
  e.unpacked = uint32_t(data.size());
  e.crc = Crc(data);
  return e;
}

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

const std::vector<uint8_t> kMain = FlatLengths(283, 283, 9), kLen = FlatLengths(256, 256, 8);

// A method-1 entry of literals only.
EntrySpec LiteralSpec(const std::string& name, const Bytes& data) {
  LzStream z;
  z.Block(kMain, kLen, uint32_t(data.size()));
  for (uint8_t b : data) z.Literal(b);
  EntrySpec e;
  e.name = name;
  e.packed = z.Finish();
  e.unpacked = uint32_t(data.size());
  e.crc = Crc(data);
  return e;
}

using Driver = ExtractionTest;

TEST_F(Driver, RefusedEntries) {
  EntrySpec encrypted = StoredSpec("secret", Str("s"));
  encrypted.flags |= 0x4000;
  EntrySpec unknown = StoredSpec("odd", Str("o"));
  unknown.method = 2;
  EntrySpec unknownEmpty = StoredSpec("odd", {});
  unknownEmpty.method = 5;
  EntrySpec bigDictionary = LiteralSpec("huge", Str("h"));
  bigDictionary.parameters = 11;  // 2^21 bytes
  EntrySpec storedBigDictionary = StoredSpec("fine", Str("f"));
  storedBigDictionary.parameters = 15;  // not looked at for stored data
  struct Case {
    const char* what;
    EntrySpec entry;
    std::vector<std::string> messages;
    int error;
    bool placed, kept;
  } cases[] = {
      {"encrypted", encrypted, {"\nFound passworded file. Decryption not supported.\n"}, 10, false, false},
      {"unknown method",
       unknown,
       {"\nFile compressed with unknown method. Decompression not possible.\n", "CRC check error!"},
       10, true, false},
      {"unknown method, empty CRC",
       unknownEmpty,
       {"\nFile compressed with unknown method. Decompression not possible.\n"},
       10, true, false},
      {"dictionary too large", bigDictionary, {"\nNot enough memory or dictionary of archive too large.\n"}, 1, false, false},
      {"stored ignores the dictionary", storedBigDictionary, {}, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes archive = Join({MainHeader({}), Entry(StoredSpec("before", Str("b"))), Entry(c.entry),
                                Entry(StoredSpec("after", Str("a")))});
    Outcome o = Run(archive);
    EXPECT_EQ(o.messages, c.messages);
    EXPECT_EQ(o.extractError, c.error);
    EXPECT_EQ(o.placed.size(), c.placed ? 3u - (c.error ? 1 : 0) : 1u);
    EXPECT_EQ(o.files.count(c.entry.name), c.kept ? 1u : 0u);
    EXPECT_EQ(o.files.count("after"), c.error ? 0u : 1u);
    if (c.placed && c.error) {
      EXPECT_EQ(o.removed, std::vector<std::string>{c.entry.name});
    }
  }
}

// A CRC mismatch keeps the file and ends the walk at the next file entry.
TEST_F(Driver, CrcMismatchKeepsFileAndStopsAtNextEntry) {
  EntrySpec bad = LiteralSpec("bad", Str("payload"));
  bad.crc ^= 1;
  Outcome o = Run(Join({MainHeader({}), Entry(bad), Entry(StoredSpec("next", Str("n")))}));
  EXPECT_EQ(o.messages, std::vector<std::string>{"CRC check error!"});
  EXPECT_TRUE(o.files["bad"] == Str("payload"));
  EXPECT_EQ(o.filesDone, 1);
  EXPECT_EQ(o.extractError, 0);
  EXPECT_EQ(o.stamps.count("bad"), 1u);
}

// Solid: a stored first entry feeds the window of the method-1 entries after
// it; an entry the placement declines is still decoded.
TEST_F(Driver, SolidArchiveCarriesTheWindow) {
  std::vector<uint8_t> window(size_t(1) << 20, 0);
  uint32_t pos = 0;
  const Bytes first = Random(5000, 1);
  for (uint8_t b : first) window[pos++] = b;
  std::vector<EntrySpec> entries = {StoredSpec("base", first)};
  for (int k = 0; k < 3; ++k) {
    LzStream z(&window, &pos);
    z.Block(kMain, kLen, 3);
    z.NewDistance(4000 + 10 * uint32_t(k), 200);  // reaches into earlier entries
    z.Literal(uint8_t('0' + k));
    z.NewDistance(uint32_t(4500 + 300 * k), 100);
    EntrySpec e;
    e.name = "part" + std::to_string(k);
    e.flags = 0x8001;
    e.packed = z.Finish();
    e.unpacked = uint32_t(z.out.size());
    e.crc = Crc(z.out);
    entries.push_back(e);
  }
  Bytes archive = MainHeader({0x8000, 0, 0x5A8C6B2Eu, "", {}, false});
  for (const EntrySpec& e : entries) archive = Join({archive, Entry(e)});

  RunOptions declineOne;
  declineOne.declined = {"part1"};
  for (const RunOptions* opts : {&declineOne}) {
    Outcome o = Run(archive, *opts);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.files.count("part1"), 0u);
    for (int k : {0, 2}) {
      const EntrySpec& e = entries[size_t(k) + 1];
      ASSERT_EQ(o.files.count(e.name), 1u);
      EXPECT_EQ(Crc(o.files.at(e.name)), e.crc);
    }
  }
  // The same archive marked as not solid resets the window position per
  // entry: the later entries then decode wrongly.
  archive[4 + 2] = 0;  // main header flags, high byte
  archive = Join({RawHeader(Bytes(archive.begin() + 4, archive.begin() + 4 + 27)),
                  Bytes(archive.begin() + 31, archive.end())});
  Outcome o = Run(archive);
  EXPECT_EQ(o.messages, std::vector<std::string>{"CRC check error!"});
}

// A declined entry of a solid archive whose data is damaged still reports
// the CRC error; in a plain archive a declined entry is skipped whole, the
// 4096 bytes already taken for the bit input included.
TEST_F(Driver, DeclinedEntries) {
  const Bytes big = Random(9000, 5);
  EntrySpec lit = LiteralSpec("lit", big);
  ASSERT_GT(lit.packed.size(), 4096u);
  EntrySpec broken = LiteralSpec("broken", Str("zz"));
  broken.crc ^= 0x100;
  RunOptions decline;
  decline.declined = {"lit", "broken"};

  Outcome plain = Run(Join({MainHeader({}), Entry(lit), Entry(broken), Entry(StoredSpec("end", Str("e")))}), decline);
  EXPECT_TRUE(plain.messages.empty());
  EXPECT_TRUE(plain.files["end"] == Str("e"));
  EXPECT_EQ(plain.filesDone, 3);

  lit.flags |= 0x8000;
  broken.flags |= 0x8000;
  Outcome solid = Run(Join({MainHeader({0x8000, 0, 0x5A8C6B2Eu, "", {}, false}), Entry(lit), Entry(broken), Entry(StoredSpec("end", Str("e")))}), decline);
  EXPECT_EQ(solid.messages, std::vector<std::string>{"CRC check error!"});
  EXPECT_TRUE(solid.files.empty());
  EXPECT_TRUE(solid.removed.empty());
}

TEST_F(Driver, NamesFilterAndStamps) {
  ASSERT_TRUE(SetVariable("%USERPATH%", "D:\\TOOLS"));
  EntrySpec a = StoredSpec("USERDIR\\disk\\setup.cmd", Str("@echo"));
  a.time = 0x3C215A31u;
  EntrySpec b = StoredSpec("OS2\\qrxhelp.sys", Str("sys"));
  EntrySpec c = StoredSpec(std::string("readme.txt\0junk", 15), Str("read me"));
  EntrySpec empty = StoredSpec("empty", {});
  ASSERT_EQ(empty.crc, 0xFFFFFFFFu);
  const Bytes archive = Join({MainHeader({}), Entry(a), Entry(b), Entry(c), Entry(empty)});

  Outcome all = Run(archive);
  EXPECT_TRUE(all.messages.empty());
  EXPECT_EQ(all.placed, (std::vector<std::string>{"D:\\TOOLS\\disk\\setup.cmd", "OS2\\qrxhelp.sys",
                                                   "readme.txt", "empty"}));
  EXPECT_EQ(all.stamps["D:\\TOOLS\\disk\\setup.cmd"], 0x3C215A31u);
  EXPECT_TRUE(all.files["empty"].empty());

  RunOptions one;
  one.name = "README.TXT";
  Outcome single = Run(archive, one);
  EXPECT_EQ(single.placed, std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(single.filesDone, 4);
  EXPECT_TRUE(single.files["readme.txt"] == Str("read me"));
}

// Comments are decoded and handed on, never shown; they change nothing else.
TEST_F(Driver, Comments) {
  // x y x y, then a 2-byte and a 6-byte copy. Slots are keyed by the sum of
  // the two bytes before, so "yx" shares the slot of "xy", and "yy" was never
  // seen (position 0).
  const Bytes packed = PackComment({'x', 'y', 'x', 'y', 256, 260}, 12);
  MainHeaderSpec m;
  m.auth = "AUTHENTICITY-STRING-22";
  m.comment = packed;
  EntrySpec e = LiteralSpec("c.bin", Str("content"));
  e.comment = PackComment({'h', 'i'}, 2);
  Outcome o = Run(Join({MainHeader(m), Entry(e)}));
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.comments, (std::vector<std::string>{"xyxyyyxyxyyy", "hi"}));
  EXPECT_TRUE(o.files["c.bin"] == Str("content"));
}

}  // namespace
}  // namespace acereview
