// The header walk: where it finds the main header, what ends it, and that it
// always lands on the next header.
#include <gtest/gtest.h>

#include "ace/harness.h"
#include "ace/reader.h"
#include "payload/package_access.h"

namespace {
using ReaderWalk = AceHarness;

const Bytes kData = Text("hello, archive");

struct WalkCase {
  const char* what;
  Bytes archive;
  std::vector<std::string> extracted;
  bool invalid;        // "Invalid archive file" reported
  HeaderEnd end;       // why the walk stopped
};

// The base is 31 bytes of fixed fields, then the name and the 2-byte comment length; for "long"
// that is 37, so a 2100-byte body gets a 2063-byte comment. bodySize must not be below the base.
Bytes WithBody(FileSpec s, size_t bodySize) {
  // A file comment pads the body to the wanted size.
  size_t base = 31 + s.name.size() + 2;
  s.comment = Bytes(bodySize - base, 0x5A);
  return FileEntry(s);
}

// Type 7 with flag bit 0 set and a 32-bit size of 3 in its body; the three bytes follow the framed
// header, and the walk must skip them to land on the next header.
Bytes OtherType() {
  Bytes body = {7, 0x01, 0x00};
  Put32(body, 3);
  Bytes h = Frame(body);
  h.insert(h.end(), {'x', 'y', 'z'});
  return h;
}

TEST_F(ReaderWalk, FindsTheMainHeaderAndEndsWhereTheArchiveDoes) {
  MainSpec authentic;
  authentic.flags = 0x1000;
  authentic.auth = "authenticity string!!!";
  Bytes main = MainHeader(authentic);
  Bytes a = FileEntry(StoredFile("a", kData)), b = FileEntry(StoredFile("b", kData));
  Bytes badCrc = b;
  // Flipping a bit of the first byte corrupts b's stored header CRC, so the walk stops at b with
  // BadCrc and never reaches c.
  badCrc[0] ^= 1;
  // Seven bytes before **ACE** put the signature where a real main header has it (2 CRC, 2 size, 1
  // type, 2 flags), and the zeros make its CRC wrong, so the search must move past it.
  Bytes fakeSignature = Concat({Text("xxxxxxx**ACE**"), Bytes(30, 0)});
  FileSpec noData = StoredFile("dir", {});
  // With flags cleared the entry has no data area, yet the walk must still land on the header of a
  // that follows.
  noData.flags = 0;
  noData.attributes = 0x10;
  const WalkCase cases[] = {
      {"plain", Concat({main, a, b}), {"a", "b"}, false, HeaderEnd::CleanEnd},
      {"seven junk bytes", Concat({Text("JUNKJNK"), main, a}), {"a"}, false, HeaderEnd::CleanEnd},
      {"signature with a wrong CRC first", Concat({fakeSignature, main, a}), {"a"}, false,
       HeaderEnd::CleanEnd},
      {"main header beyond the search", Concat({Bytes(70000, 0), main, a}), {}, true, HeaderEnd::None},
      {"only junk", Text("no archive here"), {}, true, HeaderEnd::None},
      {"broken header CRC", Concat({main, a, badCrc, FileEntry(StoredFile("c", kData))}), {"a"},
       false, HeaderEnd::BadCrc},
      {"truncated header", Concat({main, a, Bytes(b.begin(), b.begin() + 20)}), {"a"}, false,
       HeaderEnd::Truncated},
      {"header body too short", Concat({main, Frame({1, 0, 0, 0}), a}), {}, false, HeaderEnd::Broken},
      {"other header types are passed over", Concat({main, OtherType(), a}), {"a"}, false,
       HeaderEnd::CleanEnd},
      {"entry without data area", Concat({main, FileEntry(noData), a}), {"a", "dir"}, false,
       HeaderEnd::CleanEnd},
      {"2100-byte header", Concat({main, WithBody(StoredFile("long", kData), 2100), a}),
       {"long", "a"}, false, HeaderEnd::CleanEnd},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.archive, Text("QUIVOX-ACE04-9~"));  // as inside a payload
    Extraction x = Extract();
    std::vector<std::string> got;
    for (const auto& [name, data] : x.files) {
      got.push_back(name);
      EXPECT_EQ(data, name == "dir" ? Bytes{} : kData);
    }
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.extracted;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(x.Has("\nInvalid archive file: installer\n"), c.invalid);
    // Invalid archives are compared only on the reported message; messages and walkEnd are checked
    // for the others.
    if (!c.invalid) {
      EXPECT_TRUE(x.messages.empty());
      EXPECT_EQ(x.walkEnd, c.end);
    }
  }
}

TEST_F(ReaderWalk, LongHeaderKeepsItsFirstBytesAndChecksAll) {
  Bytes archive = Concat({MainHeader({}), WithBody(StoredFile("n", kData), 2100)});
  Load(archive);
  ArchiveReader reader(Source());
  ASSERT_TRUE(reader.FindMainHeader());
  ASSERT_TRUE(reader.ReadHeader(true));
  EXPECT_EQ(reader.header().headerSize, 2100);
  EXPECT_EQ(reader.header().kept, kHeaderKeep);
  // Only the first kHeaderKeep bytes are kept, so the comment seen is kHeaderKeep minus the 34
  // bytes before it; the CRC still covers all 2100, which is why damaging the last header byte,
  // just before the packed data, fails the header.
  EXPECT_EQ(reader.Comment().size, kHeaderKeep - (31 + 1 + 2));
  archive[archive.size() - kData.size() - 1] ^= 0xFF;  // last comment byte, past the kept part
  Load(archive);
  ArchiveReader damaged(Source());
  ASSERT_TRUE(damaged.FindMainHeader());
  EXPECT_FALSE(damaged.ReadHeader(true));
  EXPECT_EQ(damaged.lastEnd(), HeaderEnd::BadCrc);
}

TEST_F(ReaderWalk, ReadsStayInsideTheArchiveRange) {
  Bytes archive = Concat({MainHeader({}), FileEntry(StoredFile("a", kData))});
  Bytes withTail = Concat({archive, FileEntry(StoredFile("behind", kData))});
  Load(withTail);
  // Limiting ArchiveLength to the first archive hides the entry "behind"; reads past either end of
  // the range return nothing.
  ArchiveLength = int32_t(archive.size());
  Extraction x = Extract();
  EXPECT_EQ(x.files.size(), 1u);
  EXPECT_EQ(x.walkEnd, HeaderEnd::CleanEnd);
  uint8_t byte;
  ArchiveReader reader(Source());
  reader.Seek(int64_t(archive.size()), kFromStart);
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
  reader.Seek(-1, kFromStart);
  EXPECT_EQ(reader.Read(&byte, 1), 0u);
}

TEST_F(ReaderWalk, SecondVolumeExtractsNothingSilently) {
  // Flag 0x0800 with volume number 1 makes this a later volume; it must be skipped with no message
  // and no error.
  Load(Concat({MainHeader(WithFlags(0x0800, 1)), FileEntry(StoredFile("a", kData))}));
  Extraction x = Extract();
  EXPECT_TRUE(x.placed.empty());
  EXPECT_TRUE(x.messages.empty());
  EXPECT_EQ(x.extractError, 0);
  EXPECT_TRUE(x.facts.multiVolume);
}
}  // namespace
