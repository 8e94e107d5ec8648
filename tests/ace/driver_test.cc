// The extraction driver: placement, messages and error codes, declined and
// filtered entries, user break, window allocation.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <csignal>

#include "ace/decompressor.h"
#include "ace/extract.h"
#include "ace/harness.h"
#include "ace/reader.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace {
using Driver = AceHarness;

// Deterministic bytes: a linear congruential step per byte, keeping the top 8 bits of the state.
Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& c : b) c = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return b;
}

// A method-1 entry of literals (bigger than one 4096-byte bit input fill).
FileSpec Packed(const std::string& name, const Bytes& data, uint16_t flags = 0x0001) {
  FileSpec s;
  s.name = name;
  s.packed = LiteralStream(data);
  s.unpacked = uint32_t(data.size());
  s.crc = AceCrc(data);
  s.flags = flags;
  return s;
}

// kA and kB are longer than 4096 bytes, so decoding them needs more than one bit-input fill; kC is
// small. Different seeds keep the entries' contents distinct.
const Bytes kA = Noise(9000, 1), kB = Noise(7000, 2), kC = Noise(100, 3);

// Each case damages one field of the first entry, which is followed by an intact "next". The case
// fixes the exit code, whether the entry was placed and kept, and whether a CRC message appears.
TEST_F(Driver, FailuresReportTheirTextAndCode) {
  struct Case {
    const char* what;
    FileSpec entry;
    const char* message;  // nullptr: none
    int code;
    bool placed, kept, crcMessage;
  };
  FileSpec encrypted = StoredFile("x", kC);
  // The flag bit the encrypted case sets on top of the stored-file flags.
  encrypted.flags |= 0x4000;
  FileSpec bigDictionary = Packed("x", kC);
  // A parameters value this case expects to be rejected with the dictionary-too-large message.
  bigDictionary.parameters = 11;
  FileSpec unknown = StoredFile("x", kC);
  unknown.method = 2;
  FileSpec unknownEmpty = StoredFile("x", {});
  unknownEmpty.method = 5;
  FileSpec continued = StoredFile("x", kC);
  continued.flags |= 0x2000;
  FileSpec badCrc = StoredFile("x", kC);
  badCrc.crc ^= 1;
  // A 512-character name; the expected message is compared only as a prefix, so its tail of n's
  // may be cut.
  FileSpec longName = StoredFile(std::string(512, 'n'), kC);
  const Case cases[] = {
      {"encrypted", encrypted, "\nFound passworded file. Decryption not supported.\n", 10, false, false, false},
      {"dictionary", bigDictionary, "\nNot enough memory or dictionary of archive too large.\n", 1, false, false, false},
      {"unknown method", unknown, "\nFile compressed with unknown method. Decompression not possible.\n", 10, true, false, true},
      {"unknown method, empty", unknownEmpty, "\nFile compressed with unknown method. Decompression not possible.\n", 10, true, false, false},
      {"next volume", continued, "\nCould not open the next volume of installer.\n", 5, true, false, false},
      {"CRC", badCrc, nullptr, 0, true, true, true},
      {"path too long", longName, "\nOutput path longer than 511 characters: nnnn", 7, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(Concat({MainHeader({}), FileEntry(c.entry), FileEntry(StoredFile("next", kA))}));
    Extraction x = Extract();
    EXPECT_EQ(x.extractError, c.code);
    EXPECT_EQ(!x.placed.empty(), c.placed);
    EXPECT_EQ(x.files.count(c.entry.name) == 1, c.kept);
    EXPECT_EQ(x.files.count("next"), 0u);  // the walk ends at the failing entry
    EXPECT_EQ(x.Has("CRC check error!"), c.crcMessage);
    if (c.message) {
      ASSERT_FALSE(x.messages.empty());
      // rfind at position 0 is a prefix test: the message must start with the expected text.
      EXPECT_EQ(x.messages[0].rfind(c.message, 0), 0u) << x.messages[0];
    }
    // An entry that was placed but not kept must have been removed, and it must be the only one
    // removed.
    if (c.placed && !c.kept) {
      EXPECT_EQ(x.removed, std::vector<std::string>{c.entry.name});
    }
    EXPECT_EQ(InstallState, x.messages.empty() ? RunState::Running : RunState::Aborted);
  }
}

TEST_F(Driver, WritesEveryEntryWithItsTimeStamp) {
  FileSpec a = Packed("dir\\a", kA), b = StoredFile("b", kB), empty = StoredFile("e", {});
  b.time = 0x12345678;
  // The CRC of zero bytes is the start value unchanged, so an empty stored file carries
  // 0xFFFFFFFF.
  EXPECT_EQ(empty.crc, 0xFFFFFFFFu);
  Load(Concat({MainHeader({}), FileEntry(a), FileEntry(b), FileEntry(empty)}));
  Extraction x = Extract();
  EXPECT_TRUE(x.messages.empty());
  EXPECT_EQ(x.files["dir\\a"], kA);
  EXPECT_EQ(x.files["b"], kB);
  EXPECT_EQ(x.files["e"], Bytes{});
  EXPECT_EQ(x.stamps["b"], 0x12345678u);
  EXPECT_EQ(x.filesDone, 3);
}

TEST_F(Driver, DeclinedEntries) {
  // Non-solid: skipped by their packed size, also after the bit input's
  // first read. Solid: decoded without writing, and a bad CRC still reported.
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "not solid");
    uint16_t f = solid ? 0x8001 : 0x0001;
    FileSpec a = Packed("a", kA, f), b = Packed("b", kB, f);
    b.crc ^= 1;
    Load(Concat({MainHeader(WithFlags(uint16_t(solid ? 0x8000 : 0))), FileEntry(a), FileEntry(b)}));
    // The true argument is the declining mode this test checks. The entries are still reported as
    // placed and counted as done, but no file content arrives.
    Extraction x = Extract(nullptr, true);
    EXPECT_EQ(x.placed, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(x.files.empty());
    EXPECT_EQ(x.Has("CRC check error!"), solid);
    EXPECT_EQ(x.filesDone, 2);
  }
}

TEST_F(Driver, SingleFileByNameIgnoringCaseAlsoFromASolidArchive) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "solid" : "not solid");
    uint16_t f = solid ? 0x8001 : 0x0001;
    // In the solid case entry c copies from a and b: it decodes only when
    // the skipped entries were decoded too.
    Bytes c = Concat({Bytes(kA.end() - 50, kA.end()), Bytes(kB.begin(), kB.begin() + 40)});
    FileSpec cs;
    if (solid) {
      StreamWriter w;
      w.NewDistance(uint32_t(kB.size() + 49), 50);
      w.NewDistance(uint32_t(kB.size() + 49), 40);
      cs.packed = w.Finish();
      cs.name = "readme.txt";
      cs.unpacked = uint32_t(c.size());
      cs.crc = AceCrc(c);
      cs.flags = f;
    } else {
      cs = Packed("readme.txt", c, f);
    }
    Load(Concat({MainHeader(WithFlags(uint16_t(solid ? 0x8000 : 0))), FileEntry(Packed("a", kA, f)),
                 FileEntry(Packed("b", kB, f)), FileEntry(cs), FileEntry(Packed("d", kC, f))}));
    // The upper-case request must select "readme.txt"; only that name is placed, yet progress
    // counts all four entries.
    Extraction x = Extract("README.TXT");
    EXPECT_TRUE(x.messages.empty());
    EXPECT_EQ(x.placed, std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(x.files["readme.txt"], c);
    EXPECT_EQ(x.filesDone, 4);  // progress for every entry
  }
}

TEST_F(Driver, UserDirBecomesTheInstallationDirectory) {
  // Variables are reset before and after, so the %USERPATH% setting does not leak into other
  // tests.
  ResetVariables();
  ASSERT_TRUE(SetVariable("%USERPATH%", "D:\\TOOLS"));
  Load(Concat({MainHeader({}), FileEntry(StoredFile("USERDIR\\disk\\setup.cmd", kC)),
               FileEntry(StoredFile("OS2\\qrxhelp.sys", kC))}));
  Extraction x = Extract();
  // Only the USERDIR prefix is replaced by the variable's value; other names are placed as stored.
  EXPECT_EQ(x.placed, (std::vector<std::string>{"D:\\TOOLS\\disk\\setup.cmd", "OS2\\qrxhelp.sys"}));
  ResetVariables();
}

// The place hook raises SIGINT during the second placement and hands out a /dev/null descriptor.
// The walk must stop with one "User break" report, and only the interrupted "b" is removed; "c" is
// never placed.
TEST_F(Driver, CtrlCStopsTheWalkAndDeletesThePartFile) {
  Load(Concat({MainHeader({}), FileEntry(Packed("a", kA)), FileEntry(Packed("b", kB)),
               FileEntry(Packed("c", kC))}));
  int placements = 0, breaks = 0;
  std::vector<std::string> removed;
  ExtractionHooks hooks;
  hooks.place = [&](const char*, uint32_t, uint32_t) {
    if (++placements == 2) std::raise(SIGINT);
    return Placement{open("/dev/null", O_WRONLY)};
  };
  hooks.remove = [&](const char* p) { removed.push_back(p); };
  hooks.report = [&](const ExtractionFailure& f) { breaks += FailureText(f) == "\nUser break\n"; };
  Extractor extractor(Source(), hooks);
  const ExtractionResult result = extractor.Extract(nullptr);
  EXPECT_EQ(result.status, ExtractionStatus::UserBreak);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(placements, 2);
  EXPECT_EQ(removed, std::vector<std::string>{"b"});
  // After Extract returns, SIGINT must be back to the default action.
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // the handler lives only as long as the extraction
}

TEST_F(Driver, WriteErrorDeletesTheFile) {
  Load(Concat({MainHeader({}), FileEntry(Packed("a", kA))}));
  std::vector<std::string> texts;
  ExtractionHooks hooks;
  // Writes to /dev/full fail for lack of space, so the first entry's data cannot be written.
  hooks.place = [](const char*, uint32_t, uint32_t) { return Placement{open("/dev/full", O_WRONLY)}; };
  hooks.report = [&](const ExtractionFailure& f) { texts.push_back(FailureText(f)); };
  hooks.remove = [&](const char*) { texts.push_back("removed"); };
  Extractor extractor(Source(), hooks);
  EXPECT_EQ(extractor.Extract(nullptr).status, ExtractionStatus::WriteError);
  ASSERT_GE(texts.size(), 2u);
  // The write error is reported first and the file's removal comes last.
  EXPECT_EQ(texts.front(), "\nWrite error\n");
  EXPECT_EQ(texts.back(), "removed");
}

TEST_F(Driver, WindowHalvesUnderShortMemoryAndFailsBelowItsMinimum) {
  Load(Concat({MainHeader({}), FileEntry(Packed("a", kA))}));
  // Any allocation above 65536 bytes fails, so a larger window cannot be had and the dictionary
  // message is expected.
  allocate_ = [](size_t n) -> uint8_t* { return n > 65536 ? nullptr : new uint8_t[n](); };
  Extraction small = Extract();
  EXPECT_TRUE(small.Has("\nNot enough memory or dictionary of archive too large.\n"));
  // With every allocation failing the code is 1, but nothing is reported and nothing placed.
  allocate_ = [](size_t) -> uint8_t* { return nullptr; };
  Extraction none = Extract();
  EXPECT_EQ(none.extractError, 1);
  EXPECT_TRUE(none.messages.empty());
  EXPECT_TRUE(none.placed.empty());
}

// A line break in a stored name would start a forged record in the
// installation log; any control character marks the entry as damaged.
TEST_F(Driver, ANameWithControlCharactersIsADamagedEntry) {
  // A CR LF pair, a tab and byte 1. Each must give exactly one CRC message, place nothing, skip
  // "next" too, and set installState to 2.
  for (const std::string& name : {std::string("a\r\n<FileInst>,C:\\CONFIG.SYS"), std::string("a\tb"),
                                 std::string("x\x01")}) {
    SCOPED_TRACE(name);
    Load(Concat({MainHeader({}), FileEntry(StoredFile(name, kA)), FileEntry(StoredFile("next", kB))}));
    Extraction x = Extract();
    EXPECT_EQ(x.messages, std::vector<std::string>{"CRC check error!"});
    EXPECT_TRUE(x.placed.empty());
    EXPECT_TRUE(x.files.empty());
    EXPECT_EQ(x.installState, 2);
  }
}
}  // namespace
