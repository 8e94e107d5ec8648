// Archives from other writers at the header level: where the main header
// is, which headers count, what a broken or cut header does to the walk.
#include <gtest/gtest.h>

#include "acereview/assembler.h"
#include "acereview/run.h"

namespace acereview {
namespace {

Bytes Stored(const std::string& name, const Bytes& data, uint16_t flags = 0x0001) {
  EntrySpec e;
  e.name = name;
  e.method = 0;
  e.flags = flags;
  e.packed = data;
  e.unpacked = uint32_t(data.size());
  e.crc = Crc(data);
  return Entry(e);
}

using Headers = ExtractionTest;

TEST_F(Headers, MainHeaderSearch) {
  const Bytes body = Join({Stored("one", Str("first")), Stored("two", Str("second"))});
  Bytes fakeMain = MainHeader({});
  fakeMain[0] ^= 0xFF;  // a signature whose header CRC does not match
  Bytes straddling(1024 - 10, 'j');  // signature across the first read's end
  Bytes nearLimit(65536 - 200, 'j');
  Bytes pastLimit(65536 - 12, 'j');  // signature ends behind the first 64 KiB
  const Bytes main = MainHeader({});
  struct Case {
    const char* what;
    Bytes archive;
    bool found;
  } cases[] = {
      {"at the start", Join({MainHeader({}), body}), true},
      {"seven junk bytes", Join({Str("JUNKJUN"), MainHeader({}), body}), true},
      {"three junk bytes", Join({Str("JUN"), MainHeader({}), body}), true},
      {"false signature first", Join({Str("xx"), fakeMain, Str("yy"), MainHeader({}), body}), true},
      {"straddling the window", Join({straddling, MainHeader({}), body}), true},
      {"late in the 64 KiB", Join({nearLimit, MainHeader({}), body}), true},
      {"past the 64 KiB", Join({pastLimit, MainHeader({}), body}), false},
      {"cut main header", Bytes(main.begin(), main.end() - 3), false},
      {"no archive", Bytes(5000, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Run(c.archive);
    if (c.found) {
      EXPECT_TRUE(o.messages.empty());
      EXPECT_EQ(o.filesDone, 2);
      EXPECT_TRUE(o.files["two"] == Str("second"));
    } else {
      ASSERT_EQ(o.messages.size(), 1u);
      EXPECT_EQ(o.messages[0], "\nInvalid archive file: installer\n");
      EXPECT_EQ(o.filesDone, 0);
      EXPECT_EQ(o.extractError, 0);
    }
  }
}

// The walk: long headers, other header types, entries without data areas,
// broken and cut headers (which end the walk without a word).
TEST_F(Headers, Walk) {
  EntrySpec longEntry;
  longEntry.name = "long";
  longEntry.method = 0;
  longEntry.packed = Str("L");
  longEntry.unpacked = 1;
  longEntry.crc = Crc(Str("L"));
  longEntry.comment = Bytes(2100, 0xEE);  // body of 2100+ bytes: its tail is dropped
  Bytes other = {7, 0x01, 0x00, 5, 0, 0, 0};  // type 7 with an add size of 5
  other.insert(other.end(), 4, 'o');
  Bytes noData = {9, 0x00, 0x00, 1, 2, 3};
  Bytes shortFile = {1, 0x01, 0x00, 0, 0, 0, 0, 1, 2};  // file entry of 9 bytes
  const Bytes tail = Stored("after", Str("tail"));
  struct Case {
    const char* what;
    Bytes middle;
    int done;
    bool tailWritten;
  } cases[] = {
      {"long header", Entry(longEntry), 2, true},
      {"other type with data", Join({RawHeader(other), Str("12345")}), 1, true},
      {"other type without data", RawHeader(noData), 1, true},
      {"second main header", MainHeader({}), 1, true},
      {"bad header CRC", Join({RawHeader(noData, true)}), 0, false},
      {"file header too short", RawHeader(shortFile), 0, false},
      {"body shorter than 3", RawHeader({1, 0}), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Run(Join({MainHeader({}), c.middle, tail}));
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.filesDone, c.done);
    EXPECT_EQ(o.files.count("after"), c.tailWritten ? 1u : 0u);
    EXPECT_EQ(o.installState, 1);
  }
}

TEST_F(Headers, FileEntryWithoutDataArea) {
  // Flag bit 0 clear: the packed-size field is there, but no data follows.
  EntrySpec e;
  e.name = "empty";
  e.method = 0;
  e.flags = 0x0000;
  e.packedField = 1234;
  e.crc = 0xFFFFFFFFu;
  Outcome o = Run(Join({MainHeader({}), Entry(e), Stored("next", Str("n"))}));
  EXPECT_TRUE(o.messages.empty());
  EXPECT_TRUE(o.files["empty"].empty());
  EXPECT_TRUE(o.files["next"] == Str("n"));
}

TEST_F(Headers, VolumeOtherThanFirstExtractsNothing) {
  MainHeaderSpec m;
  m.volume = 1;
  m.flags = 0x0800;
  Outcome o = Run(Join({MainHeader(m), Stored("x", Str("x"))}));
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.filesDone, 0);
  EXPECT_TRUE(o.placed.empty());
}

TEST_F(Headers, TruncatedArchives) {
  const Bytes data(3000, 'q');
  const Bytes whole = Join({MainHeader({}), Stored("a", Str("aa")), Stored("big", data)});
  struct Case {
    const char* what;
    size_t cut;  // bytes removed at the end
    bool crcError;
  } cases[] = {
      {"inside the data", 1000, true},
      {"inside the second header", data.size() + 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Run(Bytes(whole.begin(), whole.end() - long(c.cut)));
    EXPECT_TRUE(o.files["a"] == Str("aa"));
    if (c.crcError) {
      ASSERT_EQ(o.messages.size(), 1u);
      EXPECT_EQ(o.messages[0], "CRC check error!");
      EXPECT_EQ(o.files.count("big"), 1u);  // a CRC error alone keeps the file
      EXPECT_EQ(o.extractError, 0);
      EXPECT_EQ(o.installState, 2);
    } else {
      EXPECT_TRUE(o.messages.empty());
      EXPECT_EQ(o.filesDone, 1);
    }
  }
}

TEST_F(Headers, ArchiveInsidePayloadIsBoundedByItsLength) {
  // The reader never looks past the archive's byte range.
  RunOptions options;
  options.prefix = Str("QUIVOX-ACE04-999~");
  const Bytes archive = Join({MainHeader({}), Stored("in", Str("inside"))});
  const Bytes trailing = Stored("out", Str("outside"));
  Outcome o = Run(Join({archive, trailing}), [&] {
    RunOptions r = options;
    r.lengthDelta = -int32_t(trailing.size());
    return r;
  }());
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.filesDone, 1);
  EXPECT_EQ(o.files.count("out"), 0u);
}

}  // namespace
}  // namespace acereview
