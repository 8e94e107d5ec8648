// The packager's list, test and extract commands on archives from our
// writers: intact, damaged, and with names that try to leave the folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ace/harness.h"
#include "pack/ace_writer.h"

namespace {
namespace fs = std::filesystem;

// Result of one packager run: the process exit code, or -1 if it did not exit normally, and
// everything it printed on stdout and stderr.
struct PackRun {
  int status;
  std::string output;
};

// Runs the packager binary through the shell, which splits the arguments. The appended "2>&1"
// sends error text into the same pipe. Output is read in 4096-byte pieces until fread returns 0,
// and pclose's wait status becomes the exit code.
PackRun Pack(const std::string& args) {
  std::string cmd = std::string(QUIVOX_PACK_BIN) + " " + args + " 2>&1";
  PackRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class Commands : public AceHarness {
 protected:
  // Writes the bytes under dir_ and returns the path. The temporary ofstream closes at the end of
  // the statement, so the file is complete before Pack reads it.
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
  }
  // Three entries; entry k holds 4000 * (k + 1) bytes, so file1 has 8000 and file2 has 12000. Each
  // byte is the repeating 15-character text shifted by (i / 999) % 3, so runs vary. A failed write
  // is reported but the bytes are still returned.
  Bytes Archive(bool solid) {
    std::vector<AceEntryInput> entries;
    for (int k = 0; k < 3; ++k) {
      AceEntryInput e;
      e.name = "USERDIR\\docs\\file" + std::to_string(k) + ".txt";
      for (int i = 0; i < 4000 * (k + 1); ++i) e.data.push_back(uint8_t("quivox archive "[i % 15] + (i / 999) % 3));
      e.useData = true;
      e.dosTime = 0x5A8B6C21;
      entries.push_back(e);
    }
    AceWriteOptions options;
    options.solid = solid;
    Bytes out;
    int count;
    std::string error;
    EXPECT_TRUE(WriteAceArchive(entries, options, out, count, error)) << error;
    return out;
  }
};

// The solid archive must list an entry name and the word "solid", test clean, and extract with
// backslashes turned into folders. The 8000-byte check is entry k = 1 from Archive.
TEST_F(Commands, IntactArchiveListsTestsAndExtracts) {
  std::string ace = Write("good.ace", Archive(true));
  PackRun list = Pack("list " + ace);
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("USERDIR\\docs\\file2.txt"), std::string::npos);
  EXPECT_NE(list.output.find("solid"), std::string::npos);
  PackRun test = Pack("test " + ace);
  EXPECT_EQ(test.status, 0) << test.output;
  PackRun extract = Pack("extract " + ace + " --to " + dir_ + "/out");
  EXPECT_EQ(extract.status, 0) << extract.output;
  std::ifstream in(dir_ + "/out/USERDIR/docs/file1.txt", std::ios::binary);
  Bytes got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got.size(), 8000u);
}

// Starts from the non-solid archive; each damaged copy must make both test and extract exit with
// 1, and test must name the fault.
TEST_F(Commands, DamageIsReportedWithTheEntryAndANonZeroExit) {
  Bytes good = Archive(false);
  Bytes dataFlip = good, headerFlip = good;
  dataFlip[good.size() - 100] ^= 0x40;  // inside the last entry's packed data
  headerFlip[60] ^= 0x01;               // inside the first entry's header
  struct Case {
    const char* what;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"data", dataFlip, "USERDIR\\docs\\file2.txt: CRC check error!"},
      {"header", headerFlip, "header CRC mismatch"},
      {"truncated", Bytes(good.begin(), good.end() - 20), "file2.txt: CRC check error!"},
      {"no archive", Text("just some text, no archive"), "neither an ACE archive nor an installer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reuses the name bad.ace, overwriting the previous case's file.
    std::string path = Write("bad.ace", c.bytes);
    PackRun test = Pack("test " + path);
    EXPECT_EQ(test.status, 1) << test.output;
    EXPECT_NE(test.output.find(c.says), std::string::npos) << test.output;
    PackRun extract = Pack("extract " + path + " --to " + dir_ + "/bad");
    EXPECT_EQ(extract.status, 1) << extract.output;
  }
}

// The target is two levels below dir_, so one or two ".." steps would land in inner or dir_; both
// are checked, along with /tmp, for a file that must not appear.
TEST_F(Commands, ExtractRefusesNamesOutsideTheFolder) {
  for (const char* name : {"..\\escape.txt", "a\\..\\..\\escape.txt", "C:\\escape.txt", "\\escape.txt", "/tmp/escape.txt"}) {
    SCOPED_TRACE(name);
    std::string path = Write("evil.ace", Concat({MainHeader(MainSpec{}), FileEntry(StoredFile(name, Text("x")))}));
    fs::create_directories(dir_ + "/inner/target");
    PackRun extract = Pack("extract " + path + " --to " + dir_ + "/inner/target");
    EXPECT_EQ(extract.status, 1) << extract.output;
    EXPECT_NE(extract.output.find("refusing"), std::string::npos) << extract.output;
    EXPECT_FALSE(fs::exists(dir_ + "/inner/escape.txt"));
    EXPECT_FALSE(fs::exists(dir_ + "/escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escape.txt"));
  }
}
}  // namespace
