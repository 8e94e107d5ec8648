// The installer's options: help and usage, version, and the looks into the
// payload that never install anything.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "e2e/installer_fixture.h"
#include "ace/crc.h"
#include "pack/ace_writer.h"
#include "pack/payload_writer.h"

namespace {

// Adds two helpers to the shared fixture: a run from an empty working folder and a damaged copy of
// the installer.
class Options : public SampleInstaller {
 protected:
  // Runs in an empty working folder, so anything written there shows.
  RunResult RunIn(const std::string& arguments, const std::string& installer = "installer") {
    std::filesystem::create_directories(dir_ / "cwd");
    // Only DISPLAY is removed from the environment here, unlike SampleInstaller::Run. The `cd`
    // makes relative paths such as `--extract out` land inside dir_/cwd.
    return RunCommand("cd " + (dir_ / "cwd") + " && env -u DISPLAY QUIVOX_MACHINE=" +
                      (dir_ / "machine/machine.ini") + " " + (dir_ / installer) + " " + arguments +
                      " </dev/null");
  }
  // A copy of the installer with one byte inverted near the end of package 1.
  std::string Damaged() {
    // The packager's list gives package 1's size and offset. The byte 30 positions before the
    // package's end is inverted; for example, offset 5000 and size 800 flip byte 5770.
    const RunResult list = RunCommand(std::string(QUIVOX_PACK_BIN) + " list " + (dir_ / "installer"));
    std::smatch m;
    EXPECT_TRUE(std::regex_search(list.output, m,
                                  std::regex("package 1: \\d+ files in (\\d+) bytes at offset (\\d+)")));
    std::string bytes = ReadAll(dir_ / "installer");
    // m[2] is the offset and m[1] the size, in the order the regex captures them.
    bytes[std::stoul(m[2]) + std::stoul(m[1]) - 30] ^= 0xFF;
    Write("damaged", bytes);
    // Sets the permissions to exactly owner read, write and execute, so the copy can be started
    // like the original.
    std::filesystem::permissions(dir_ / "damaged", std::filesystem::perms::owner_all);
    return "damaged";
  }
};

TEST_F(Options, HelpNeverInstallsAndUnknownOptionsAreRefused) {
  const auto before = Tree(dir_ / "machine");
  RunResult help = RunIn("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--answers FILE"), std::string::npos) << help.output;
  // If the help output contained "dialog", it would mean the wizard had started.
  EXPECT_EQ(help.output.find("dialog"), std::string::npos) << help.output;
  // `--help` must still succeed when it comes after an `--answers` file that does not exist.
  RunResult helpToo = RunIn("--answers nowhere.ini --help");
  EXPECT_EQ(helpToo.exitCode, 0) << helpToo.output;
  // Exit code 64 together with a usage line is expected for an unknown option, an unknown --ui
  // value, an option missing its argument, and the combination of --list with --check.
  for (const char* bad : {"--bogus", "--ui fancy", "--log", "-x", "--list --check"}) {
    SCOPED_TRACE(bad);
    RunResult r = RunIn(bad);
    EXPECT_EQ(r.exitCode, 64) << r.output;
    EXPECT_NE(r.output.find("usage:"), std::string::npos) << r.output;
  }
  // Comparing tree snapshots taken before and after shows that none of these runs touched the
  // machine or the working folder.
  EXPECT_EQ(Tree(dir_ / "machine"), before);
  EXPECT_TRUE(Tree(dir_ / "cwd").empty());
}

TEST_F(Options, VersionNamesProductAndInstaller) {
  RunResult r = RunIn("--version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "Kelvaro ZOVA Graphics 2.1\ninstaller: quivox 1.0.0\n");
}

// name -> size as each tool prints it.
std::map<std::string, unsigned long> Entries(const std::string& text, const std::regex& line) {
  // Lines that do not match are skipped. The second capture becomes the key and the first the
  // size, so a repeated name keeps its last value.
  std::map<std::string, unsigned long> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) out[m[2]] = std::stoul(m[1]);
  }
  return out;
}

TEST_F(Options, ListMatchesThePackager) {
  RunResult ours = RunIn("--list");
  ASSERT_EQ(ours.exitCode, 0) << ours.output;
  RunResult pack = RunCommand(std::string(QUIVOX_PACK_BIN) + " list " + (dir_ / "installer"));
  const auto a = Entries(ours.output, std::regex(" +(\\d+)  (\\S.*)"));
  // Only the first number and the name are captured from the packager's line; the columns between
  // them are matched and thrown away.
  const auto b = Entries(pack.output, std::regex(" +(\\d+) +\\d+ +[\\d.]+%  \\S+ +\\S+ \\S+  (.*)"));
  // The installer's total line also matches the regex, and its name capture is "bytes in all",
  // which is removed before the comparison.
  EXPECT_EQ(a.size(), 18u + 1u) << ours.output;  // the entries and the total line
  auto withoutTotal = a;
  withoutTotal.erase("bytes in all");
  EXPECT_EQ(withoutTotal, b) << ours.output << pack.output;
}

TEST_F(Options, CheckNamesTheDamagedEntryAndWritesNothing) {
  RunResult good = RunIn("--check");
  EXPECT_EQ(good.exitCode, 0) << good.output;
  EXPECT_NE(good.output.find("package 1: 14 entries OK"), std::string::npos) << good.output;
  const auto before = Tree(dir_ / "machine");
  // The test expects the inverted byte to fall inside USERDIR\tools\zovacfg.cmd, and `--check`
  // must name that entry and exit 1.
  RunResult bad = RunIn("--check", Damaged());
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_NE(bad.output.find("package 1: damaged entry \"USERDIR\\tools\\zovacfg.cmd\""), std::string::npos)
      << bad.output;
  EXPECT_EQ(Tree(dir_ / "machine"), before);
  EXPECT_TRUE(Tree(dir_ / "cwd").empty());
}

TEST_F(Options, ExtractWritesOnlyBelowItsFolder) {
  const auto before = Tree(dir_ / "machine");
  RunResult r = RunIn("--extract out");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadAll(dir_ / "cwd/out/USERDIR/tools/zovacfg.cmd"),
            ReadAll(std::string(QUIVOX_SOURCE_DIR) + "/sample/zova/package1/USERDIR/tools/zovacfg.cmd"));
  EXPECT_EQ(Tree(dir_ / "machine"), before);
  // After the extraction, "out" is the only item in the working folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "cwd"), {}), 1);

  // A damaged entry leaves no file that looks whole.
  RunResult damaged = RunIn("--extract broken", Damaged());
  EXPECT_EQ(damaged.exitCode, 1);
  // Exit 1 alone is not enough: the damaged entry must leave no file behind at all.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cwd/broken/USERDIR/tools/zovacfg.cmd"));
}

TEST_F(Options, ExtractRefusesHostileNames) {
  std::vector<AceEntryInput> entries;
  // Our writer refuses such names, so they are written harmless and turned
  // hostile in the archive's bytes, with the header CRC made right again.
  const std::vector<std::pair<std::string, std::string>> renames = {
      {"AA\\AA\\escaped.txt", "..\\..\\escaped.txt"}, {"Zrooted.txt", "\\rooted.txt"},
      {"CCdrive.txt", "C:drive.txt"}};
  // Each harmless name has the same length as its hostile replacement (17, 11 and 11 characters),
  // so the bytes can be overwritten in place without changing any size field. "fine\kept.txt"
  // stays unchanged and must be the only file extracted.
  for (const char* name : {"AA\\AA\\escaped.txt", "Zrooted.txt", "CCdrive.txt", "fine\\kept.txt"}) {
    AceEntryInput e;
    e.name = name;
    e.useData = true;
    e.data = {'x'};
    e.dosTime = DosTimeFromUnix(1700000000);
    entries.push_back(e);
  }
  std::vector<uint8_t> archive;
  int files = 0;
  std::string error;
  AceWriteOptions store;
  // Stored entries keep each name's bytes readable in the archive, which is what lets `find`
  // locate them.
  store.store = true;
  ASSERT_TRUE(WriteAceArchive(entries, store, archive, files, error)) << error;
  // The header check value is the low 16 bits of a CRC-32 taken from kCrcStart over the given
  // range.
  auto crc16 = [&](size_t from, size_t size) {
    return static_cast<uint16_t>(Crc32Update(kCrcStart, archive.data() + from, size) & 0xFFFF);
  };
  for (const auto& [from, to] : renames) {
    const std::string bytes(archive.begin(), archive.end());
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    size_t start = at;
    // Steps back from the name to find where its header starts. Each candidate reads a
    // little-endian CRC from bytes start and start+1 and a little-endian size from start+2 and
    // start+3; bytes 0x34 and 0x12 give 0x1234. The first position whose size covers the whole
    // name, stays inside the archive and whose CRC matches is taken.
    for (; start > 0; --start) {
      const size_t size = archive[start + 2] | archive[start + 3] << 8;
      if (start + 4 + size >= at + from.size() && start + 4 + size <= archive.size() &&
          crc16(start + 4, size) == (archive[start] | archive[start + 1] << 8))
        break;
    }
    // The loop never tests position 0, so a start of 0 means no header was found.
    ASSERT_GT(start, 0u);
    std::copy(to.begin(), to.end(), archive.begin() + static_cast<long>(at));
    // The CRC is worked out again over the changed header and stored low byte first, so the
    // archive still passes its header check.
    const uint16_t crc = crc16(start + 4, archive[start + 2] | archive[start + 3] << 8);
    archive[start] = crc & 0xFF;
    archive[start + 1] = crc >> 8;
  }
  const std::string script = "Kelvaro ZOVA Graphics-2.1-Installing-C:\\-------DEVICE=X-100-275-1-Hostile~";
  ASSERT_TRUE(WriteInstaller(ReadAll(QUIVOX_BIN), script, {{std::string(archive.begin(), archive.end()), files}},
                             dir_ / "hostile", error))
      << error;
  // The target is two levels deep, so "..\..\escaped.txt" would land directly in the working
  // folder if it were not refused.
  RunResult r = RunIn("--extract deep/out", "hostile");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  for (const char* refused : {"..\\..\\escaped.txt", "\\rooted.txt", "C:drive.txt"})
    EXPECT_NE(r.output.find(std::string("refusing \"") + refused), std::string::npos) << r.output;
  EXPECT_EQ(ReadAll(dir_ / "cwd/deep/out/fine/kept.txt"), "x");
  // Besides the kept file, the tree may hold only the folders that lead to it.
  EXPECT_EQ(Tree(dir_ / "cwd"), (std::vector<std::string>{"deep/", "deep/out/", "deep/out/fine/",
                                                          "deep/out/fine/kept.txt = x"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.txt"));
}

}  // namespace
