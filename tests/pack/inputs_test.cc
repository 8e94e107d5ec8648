// What the writer accepts: folder walks, names, comments and sizes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pack/ace_writer.h"
#include "pack/reference_reader.h"
#include "pack/test_data.h"

namespace fs = std::filesystem;

namespace {
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Makes a unique folder under /tmp and removes it, with everything inside, when it goes out of
// scope.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/quivox-packin-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
  void File(const std::string& rel, const std::string& text) {
    fs::create_directories(fs::path(path + "/" + rel).parent_path());
    std::ofstream(path + "/" + rel, std::ios::binary) << text;
  }
  std::string path;
};

TEST(CollectFolder, SortedDirectoriesFirstWithPrefixAndAttributes) {
  TempDir t;
  t.File("b.txt", "bee");
  t.File("A.TXT", "ay");
  t.File("sub/z.dll", "zed");
  t.File("sub/deeper/x", "");
  chmod((t.path + "/A.TXT").c_str(), 0444);
  symlink("sub", (t.path + "/loop").c_str());
  std::vector<AceEntryInput> entries;
  std::string error;
  ASSERT_TRUE(CollectFolder(t.path, "USERDIR", entries, error)) << error;
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.directory ? "/" : ""));
  // Names sort bytewise, so A.TXT precedes b.txt, and each folder is listed before its contents.
  // Components are joined with backslashes, and the loop link to sub appears nowhere.
  EXPECT_EQ(names, (std::vector<std::string>{"USERDIR\\A.TXT", "USERDIR\\b.txt", "USERDIR\\sub/",
                                             "USERDIR\\sub\\deeper/", "USERDIR\\sub\\deeper\\x",
                                             "USERDIR\\sub\\z.dll"}));
  // The read-only A.TXT gets 0x21, one bit more than the 0x20 of b.txt, and the folder gets 0x10.
  EXPECT_EQ(entries[0].attributes, 0x21u);
  EXPECT_EQ(entries[1].attributes, 0x20u);
  EXPECT_EQ(entries[2].attributes, 0x10u);
  EXPECT_NE(entries[0].dosTime, 0u);

  // An empty prefix gives bare names. entries[0] shows the earlier result was not kept in front of
  // the new one.
  ASSERT_TRUE(CollectFolder(t.path, "", entries, error));
  EXPECT_EQ(entries[0].name, "A.TXT");
  EXPECT_FALSE(CollectFolder(t.path + "/missing", "", entries, error));
  EXPECT_NE(error.find("missing"), std::string::npos);
}

TEST(CollectFolder, FollowsOnlyLinksThatStayInsideTheFolder) {
  TempDir outside;
  outside.File("secret", "not ours");
  struct Row {
    const char* why;
    std::string target;    // relative: inside the folder
    std::string refusal;   // empty: packed
  };
  const Row rows[] = {
      {"file inside", "sub/real.txt", ""},
      {"file outside", outside.path + "/secret", "points outside the folder"},
      {"climbing out", "../" + fs::path(outside.path).filename().string() + "/secret", "points outside the folder"},
      {"system file", "/etc/passwd", "points outside the folder"},
      {"nothing", "sub/missing", "points to nothing"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    TempDir t;
    t.File("sub/real.txt", "real");
    // Relative targets are resolved from the link's own folder.
    ASSERT_EQ(symlink(r.target.c_str(), (t.path + "/link").c_str()), 0);
    std::vector<AceEntryInput> entries;
    std::string error;
    const bool ok = CollectFolder(t.path, "USERDIR", entries, error);
    if (r.refusal.empty()) {
      ASSERT_TRUE(ok) << error;
      // A kept link is packed as a plain file beside sub and sub\real.txt, and it sorts first.
      ASSERT_EQ(entries.size(), 3u);
      EXPECT_EQ(entries[0].name, "USERDIR\\link");
      EXPECT_FALSE(entries[0].directory);
    } else {
      EXPECT_FALSE(ok);
      // A refusal names the link by its full host path.
      EXPECT_NE(error.find(t.path + "/link"), std::string::npos) << error;
      EXPECT_NE(error.find(r.refusal), std::string::npos) << error;
    }
  }
}

// Fields hold the year since 1980, month, day, hour, minute and seconds halved, e.g. 2001 becomes
// 21 and 40 seconds becomes 20. TZ is set to UTC so the host's zone does not matter.
TEST(DosTime, FieldsAndClamping) {
  setenv("TZ", "UTC", 1);
  tzset();
  // 2001-09-09 01:46:40 UTC
  EXPECT_EQ(DosTimeFromUnix(1000000000), (21u << 25 | 9u << 21 | 9u << 16 | 1u << 11 | 46u << 5 | 20u));
  // A time before 1980 clamps to 1 January 1980 at midnight, with a year field of 0.
  EXPECT_EQ(DosTimeFromUnix(0), (1u << 21 | 1u << 16));  // before 1980
}

TEST(WriteAceArchive, RefusesWhatAnArchiveCannotCarry) {
  struct Row {
    const char* why;
    std::string name;
    std::string comment;
  };
  // Names must be relative and backslash-separated, with no empty, parent or drive parts and no
  // control bytes. 2009 characters is one past the accepted 2008.
  const Row rows[] = {
      {"empty name", "", ""},
      {"absolute", "\\OS2\\X.DLL", ""},
      {"parent", "A\\..\\..\\X", ""},
      {"empty component", "A\\\\X", ""},
      {"drive", "C:X", ""},
      {"forward slash", "A/X", ""},
      {"control byte", std::string("A\x01X"), ""},
      {"name the reader would cut", std::string(2009, 'N'), ""},
      {"comment beyond the header record", "X", Str(TextLike(3000, 1)) + Str(Noise(800, 1))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    AceEntryInput e = MemoryEntry(r.name, {1, 2, 3});
    e.comment = r.comment;
    std::vector<uint8_t> out;
    int n = 0;
    std::string error;
    EXPECT_FALSE(WriteAceArchive({e}, {}, out, n, error));
    EXPECT_FALSE(error.empty());
  }
  // A missing host file names itself.
  AceEntryInput missing;
  missing.name = "X";
  missing.hostPath = "/nonexistent/quivox/file";
  std::vector<uint8_t> out;
  int n = 0;
  std::string error;
  EXPECT_FALSE(WriteAceArchive({missing}, {}, out, n, error));
  EXPECT_NE(error.find("/nonexistent/quivox/file"), std::string::npos);
}

TEST(WriteAceArchive, LongestAcceptedNameAndComment) {
  // 2008 characters is the longest name the writer accepts.
  AceEntryInput e = MemoryEntry(std::string(2008, 'N'), TextLike(1000, 2));
  std::vector<uint8_t> out;
  int n = 0;
  std::string error;
  ASSERT_TRUE(WriteAceArchive({e}, {}, out, n, error)) << error;
  AceWriteOptions o;
  // A 1900-byte archive comment must come back unchanged from the reference reader.
  o.comment = std::string(1900, 'c');
  ASSERT_TRUE(WriteAceArchive({MemoryEntry("X", {})}, o, out, n, error)) << error;
  EXPECT_EQ(ReadReferenceArchive(out).comment, o.comment);
}

TEST(ArchiveCommand, WritesAnArchiveTheReaderAccepts) {
  TempDir t;
  t.File("in/readme.txt", Str(TextLike(5000, 3)));
  t.File("in/bin/a.dll", "abc");
  const std::string out = t.path + "/out.ace";
  // Standard output is discarded, so only the exit status and the written file are checked.
  const std::string cmd = std::string(QUIVOX_PACK_BIN) + " archive " + t.path + "/in -o " + out +
                          " --solid --level 7 --comment 'made in a test' > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  const RefArchive r = ReadReferenceArchive(bytes);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.entries.size(), 3u);
  // Folders come before their contents, so bin and bin\a.dll precede readme.txt.
  EXPECT_EQ(r.entries[0].name, "bin");
  EXPECT_EQ(r.entries[1].name, "bin\\a.dll");
  EXPECT_EQ(r.comment, "made in a test");
  EXPECT_TRUE(r.mainFlags & 0x8000);

  // A missing folder argument, a folder that does not exist, level 10 and an unknown option must
  // each give a non-zero status.
  for (const char* bad : {" archive", " archive /nonexistent/dir -o x.ace", " archive . -o x.ace --level 10",
                          " archive . -o x.ace --bogus"}) {
    const std::string c = std::string(QUIVOX_PACK_BIN) + bad + " 2> /dev/null";
    EXPECT_NE(std::system(c.c_str()), 0) << bad;
  }
}
}  // namespace
