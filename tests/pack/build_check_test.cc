// quivox-pack build as a maker meets it: every mistake that would only show
// on the user's machine is refused (or warned about) with its FILE:LINE, and
// a refusal leaves no installer and no partial file behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e/run_installer.h"
#include "pack/ace_writer.h"
#include "pack/test_data.h"

namespace fs = std::filesystem;

namespace {
// Line numbers below are those of this text.
const std::string kGood =
    "[product]\n"                                                                           // 1
    "name = Zeta Tools\n"                                                                   // 2
    "version = 1.0\n"                                                                       // 3
    "title = Installing Zeta\n"                                                             // 4
    "base-directory = D:\\\n"                                                               // 5
    "[folders]\n"                                                                           // 6
    "Zeta | | <WP_DESKTOP> | <ZETA_FOLDER> | OPEN=DEFAULT;\n"                               // 7
    "[programs]\n"                                                                          // 8
    "Run | %USERPATH%\\tools\\run.exe | | <ZETA_FOLDER> | <ZETA_RUN> | STARTUPDIR=%USERPATH%;\n"  // 9
    "[shadows]\n"                                                                           // 10
    "System | <WP_SYSTEM> | <ZETA_FOLDER> | <ZETA_SYS>\n"                                   // 11
    "[config-lines]\n"                                                                      // 12
    "DEVICE=%BOOTDRIVE%:\\OS2\\X.SYS\n"                                                     // 13
    "[package 0]\n"                                                                         // 14
    "name = Support\n"                                                                      // 15
    "folder = package0\n"                                                                   // 16
    "[package 1]\n"                                                                         // 17
    "name = Main\n"                                                                         // 18
    "folder = package1\n";                                                                  // 19

// Replaces only the first occurrence of from. An absent pattern fails the calling test and leaves
// text unchanged, so a mistyped row cannot quietly build the good description.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string Bytes2(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Builds an ACE archive in memory, storing entries uncompressed when store is set. A write error
// fails the test, but whatever bytes were produced are still returned.
std::string ArchiveOf(const std::vector<AceEntryInput>& entries, bool store = false) {
  AceWriteOptions options;
  options.store = store;
  std::vector<uint8_t> out;
  int files = 0;
  std::string error;
  if (!WriteAceArchive(entries, options, out, files, error)) ADD_FAILURE() << error;
  return std::string(out.begin(), out.end());
}

// Each test gets its own folder with two package folders: package0 holds the three support files,
// and package1 holds the program under USERDIR and the driver under OS2 that kGood refers to.
class BuildCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    File("package0/license.txt", "licence text");
    File("package0/readme.txt", "release notes");
    File("package0/driver.tab", "0 1002:4754 drv ; adapter\n");
    File("package1/USERDIR/tools/run.exe", Bytes2(TextLike(3000, 7)));
    File("package1/OS2/X.SYS", "driver");
  }
  // Creates missing parent folders and truncates, so writing the same path again replaces its
  // contents completely.
  void File(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Writes description as product.ini and runs the build on it. Options go last on the command
  // line, and the stub defaults to the real installer binary.
  RunResult Build(const std::string& description, const std::string& options = "",
                  const std::string& stub = QUIVOX_BIN) {
    File("product.ini", description);
    return RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + (dir_ / "product.ini") + " --stub " +
                      stub + " -o " + (dir_ / "installer") + " " + options);
  }
  // A refused build must leave neither the installer nor its .part file.
  bool NothingWritten() const {
    return !fs::exists(dir_ / "installer") && !fs::exists(dir_ / "installer.part");
  }
  TempFolder dir_;
};

// --strict turns warnings into refusals, so success here also shows that kGood raises none. The
// .part file must be gone once the installer exists.
TEST_F(BuildCheck, AGoodProductBuildsWithoutWarnings) {
  const RunResult r = Build(kGood, "--strict");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::exists(dir_ / "installer"));
  EXPECT_FALSE(fs::exists(dir_ / "installer.part"));
}

// A UTF-8 byte order mark before the [product] header must not disturb parsing.
TEST_F(BuildCheck, AByteOrderMarkIsAccepted) {
  const RunResult r = Build("\xEF\xBB\xBF" + kGood, "--strict");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// These mistakes are refused even without --strict, and each refusal must leave no output behind.
TEST_F(BuildCheck, BadDescriptionsAreRefusedWithTheirLine) {
  struct Row {
    const char* why;
    std::string from, to;
    std::vector<std::string> message;  // each expected in the output
  };
  const Row rows[] = {
      {"missing version", "version = 1.0\n", "", {"product.ini:1: [product] needs 'version'"}},
      {"no product section", kGood.substr(0, kGood.find("[folders]")), "",
       {"product.ini:1: no [product] section"}},
      {"climbing base directory", "base-directory = D:\\", "base-directory = ..\\",
       {"product.ini:5: [product] base-directory \"..\\\" is not a drive root", "such as C:\\"}},
      {"base directory without backslash", "base-directory = D:\\", "base-directory = C:",
       {"product.ini:5: [product] base-directory \"C:\" is not a drive root"}},
      {"dash in the title", "Installing Zeta", "Installing-Zeta",
       {"product.ini:4: [product] title \"Installing-Zeta\" contains a \"-\"", "has no escape",
        "write a blank"}},
      {"tab inside the title", "Installing Zeta", "Installing\tZeta",
       {"product.ini:4: [product] title", "control character (0x09)"}},
      {"comma in a setup string", "STARTUPDIR=%USERPATH%;", "STARTUPDIR=%USERPATH%;ICONPOS=1,2;",
       {"product.ini:9: [programs] item 6 (setup string)", "a \",\"",
        "separate setup keys with \";\""}},
      {"tilde in a program file", "tools\\run.exe", "tools\\RUNNER~1.EXE",
       {"product.ini:9: [programs] item 2 (program file)", "a \"~\"", "long name"}},
      {"tilde in a package name", "name = Main\n", "name = Main~Files\n",
       {"product.ini:18: [package 1] name \"Main~Files\" contains a \"~\""}},
      {"files beside a folder", "folder = package1\n", "folder = package1\nfiles = 3\n",
       {"product.ini:17: [package 1] 'files' goes only with 'archive'"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const RunResult r = Build(Replaced(kGood, row.from, row.to));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Every fragment must appear somewhere in the combined output, in any order.
    for (const std::string& m : row.message) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    EXPECT_TRUE(NothingWritten());
  }
}

// Each problem is built twice. Without options it only warns and the build succeeds; with --strict
// the same text is refused.
TEST_F(BuildCheck, ReferencesWarnByDefaultAndRefuseWhenStrict) {
  struct Row {
    const char* why;
    std::string from, to;
    std::string message;
  };
  const Row rows[] = {
      {"misspelt variable", "STARTUPDIR=%USERPATH%;", "STARTUPDIR=%USRPATH%;",
       "product.ini:9: [programs] unknown text variable %USRPATH% stays as it is on the user's machine "
       "(did you mean %USERPATH%?)"},
      {"program in no package", "tools\\run.exe", "tools\\walk.exe",
       "product.ini:9: [programs] program file \"%USERPATH%\\tools\\walk.exe\" is in no package"},
      {"location nothing defines", "<ZETA_FOLDER> | <ZETA_SYS>", "<ZETA_FLODER> | <ZETA_SYS>",
       "product.ini:11: [shadows] location <ZETA_FLODER> is neither a standard folder nor the object id"},
      {"shadow of nothing", "<WP_SYSTEM> | <ZETA_FOLDER>", "<WP_SYSTEMS> | <ZETA_FOLDER>",
       "product.ini:11: [shadows] shadow target <WP_SYSTEMS>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string description = Replaced(kGood, row.from, row.to);
    RunResult r = Build(description);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The warning names product.ini by its full path inside the test folder, hence dir_ joined
    // with the message.
    EXPECT_NE(r.output.find("warning: " + (dir_ / row.message)), std::string::npos) << r.output;
    // The first build produced an installer. Removing it lets NothingWritten judge the strict run
    // alone.
    fs::remove(dir_ / "installer");
    r = Build(description, "--strict");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << r.output;
    EXPECT_TRUE(NothingWritten());
  }
}

// Missing support files only warn, so the build still succeeds. Each warning names the page left
// empty and points at product.ini:14, the [package 0] header.
TEST_F(BuildCheck, MissingSupportFilesNameThePageThatStaysEmpty) {
  fs::remove(dir_ / "package0/license.txt");
  fs::remove(dir_ / "package0/driver.tab");
  const RunResult r = Build(kGood);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("warning: " + (dir_ / "product.ini:14: [package 0] has no license.txt: the licence "
                                                 "page will show an empty text")),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("[package 0] has no driver.tab"), std::string::npos) << r.output;
  // readme.txt is still present, so it must not be reported.
  EXPECT_EQ(r.output.find("has no readme.txt"), std::string::npos) << r.output;
}

// Each row breaks one input and expects exit code 1, its message, and no output files.
TEST_F(BuildCheck, BadInputsAreRefusedWithNothingWritten) {
  const std::string ready = "folder = package1\n";
  // Stored rather than compressed, so the archive ends in raw bytes of the last entry; the damaged
  // row relies on this.
  const std::string good1 = ArchiveOf({MemoryEntry("USERDIR\\tools\\run.exe", TextLike(500, 1)),
                                       MemoryEntry("OS2\\X.SYS", TextLike(300, 2))},
                                      true);
  struct Row {
    const char* why;
    std::function<void()> setUp;
    std::string from, to;   // in kGood
    std::string stub;       // empty: the real one
    std::string message;
  };
  // Rows with an empty from build kGood unchanged; the stub field is resolved below.
  const Row rows[] = {
      {"text file as archive", [&] { File("p1.ace", "just some text\n"); }, ready, "archive = p1.ace\n", "",
       "product.ini:17: [package 1] " + (dir_ / "p1.ace") + " is not an ACE archive"},
      {"damaged archive",
       [&] {
         std::string bad = good1;
         bad.back() ^= 0x55;  // a stored byte of the last entry: its CRC no longer matches
         File("p1.ace", bad);
       },
       ready, "archive = p1.ace\n", "", "fails the test"},
      {"truncated archive", [&] { File("p1.ace", good1.substr(0, good1.size() - 100)); }, ready,
       "archive = p1.ace\n", "", "product.ini:17: [package 1]"},
      {"wrong file count", [&] { File("p1.ace", good1); }, ready, "archive = p1.ace\nfiles = 5\n", "",
       "files = 5, but"},
      {"endless archive", [] {}, ready, "archive = /dev/zero\n", "", "not a regular file"},
      {"text file as stub", [&] { File("stub", "#!/bin/sh\necho hi\n"); }, "", "", "stub",
       "is not an installer stub"},
      {"endless stub", [] {}, "", "", "/dev/zero", "/dev/zero: the stub is not a regular file"},
      {"case collision", [&] { File("package1/USERDIR/tools/RUN.EXE", "other"); }, "", "", "",
       "product.ini:17: [package 1] \"USERDIR\\tools\\RUN.EXE\" and \"USERDIR\\tools\\run.exe\" differ only in case"},
      {"link out of the folder",
       [&] { ASSERT_EQ(symlink("/etc/passwd", (dir_ / "package1/USERDIR/passwd").c_str()), 0); }, "", "", "",
       "symbolic link " + (dir_ / "package1") + "/USERDIR/passwd points outside the folder"},
      {"package folder without files", [&] { fs::create_directories(dir_ / "empty/USERDIR"); }, ready,
       "folder = empty\n", "", "product.ini:17: [package 1] holds no files"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // SetUp is rerun so each row starts from the original files. File truncates, so changed files
    // are restored, but files a row added are not removed.
    SetUp();
    row.setUp();
    const std::string description = row.from.empty() ? kGood : Replaced(kGood, row.from, row.to);
    // An empty stub means the real installer, a leading slash means an absolute path, and anything
    // else names a file in the test folder.
    const std::string stub = row.stub.empty() ? std::string(QUIVOX_BIN)
                             : row.stub[0] == '/' ? row.stub
                                                  : dir_ / row.stub;
    const RunResult r = Build(description, "", stub);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(row.message), std::string::npos) << row.message << "\n" << r.output;
    EXPECT_TRUE(NothingWritten());
    // These two files would survive the next SetUp, so they are removed here to keep package1 as
    // it started.
    fs::remove(dir_ / "package1/USERDIR/tools/RUN.EXE");
    fs::remove(dir_ / "package1/USERDIR/passwd");
  }
}

// A finished installer must be refused both as a stub and as a package archive.
TEST_F(BuildCheck, AnInstallerIsNeitherStubNorArchive) {
  ASSERT_EQ(Build(kGood).exitCode, 0);
  fs::rename(dir_ / "installer", dir_ / "made");
  // The renamed installer is offered as the stub.
  RunResult r = Build(kGood, "", dir_ / "made");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("made already carries a payload"), std::string::npos) << r.output;
  // The folder line of package 1 is swapped for an archive line naming the installer.
  r = Build(Replaced(kGood, "folder = package1\n", "archive = made\n"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("is an installer, not an ACE archive"), std::string::npos) << r.output;
  // installer was renamed away, so this checks that neither refused build wrote anything.
  EXPECT_TRUE(NothingWritten());
}

// The output is captured rather than shown on a terminal, so progress arrives as whole lines
// carrying a position and a count.
TEST_F(BuildCheck, ProgressIsOneLinePerFileOffATerminalAndQuietSilencesIt) {
  RunResult r = Build(kGood);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Package 0 holds three support files, and driver.tab sorts first among them.
  EXPECT_NE(r.output.find("quivox-pack build: package 0: [1/3] driver.tab\n"), std::string::npos) << r.output;
  // run.exe sorts last in package 1, so it closes that package's count.
  EXPECT_NE(r.output.find("package 1: [5/5] USERDIR\\tools\\run.exe\n"), std::string::npos) << r.output;
  fs::remove(dir_ / "installer");
  // The first installer is removed so the quiet run writes a fresh one.
  r = Build(kGood, "--quiet");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // With --quiet, no position marker may appear at all.
  EXPECT_EQ(r.output.find("[1/"), std::string::npos) << r.output;
}

// Builds the sample product shipped with the sources. It then checks that info lists its product
// fields, package file counts, desktop objects and CONFIG.SYS lines.
TEST(PackInfo, ShowsWhatTheSampleInstallerCarries) {
  TempFolder dir;
  const std::string installer = dir / "zova-install";
  RunResult r = RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + QUIVOX_SOURCE_DIR +
                           "/sample/zova/product.ini --quiet --stub " + QUIVOX_BIN + " -o " + installer);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = RunCommand(std::string(QUIVOX_PACK_BIN) + " info " + installer);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Some expected lines are only prefixes, such as the signed flag and package counts, because
  // what follows them is not fixed by this test.
  for (const char* line : {
           "  product:        Kelvaro ZOVA Graphics\n",
           "  version:        2.1\n",
           "  base directory: C:\\\n",
           "  signed:         no ",
           "  0 \"Misc. Files\": 4 files, ",
           "  1 \"QRX Main Package\": 14 files, ",
           "  folder \"Kelvaro ZOVA Graphics\" <KELVARO_DESKTOP> in <WP_DESKTOP>\n",
           "  program \"ZOVA Display Setup\" <KELVARO_SETUP> in <KELVARO_DESKTOP>: %USERPATH%\\tools\\zovacfg.cmd\n",
           "  shadow \"System\" <KELVARO_SYSTEM> in <KELVARO_DESKTOP> of <WP_SYSTEM>\n",
           "CONFIG.SYS:\n  DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  // A file that is not an installer must make info fail.
  r = RunCommand(std::string(QUIVOX_PACK_BIN) + " info " + QUIVOX_SOURCE_DIR + "/README.md");
  EXPECT_EQ(r.exitCode, 1) << r.output;
}

// Every command must give the same help text both ways and name each option listed for it.
TEST(PackCommandLine, VersionAndHelpForEveryCommand) {
  const std::string pack = QUIVOX_PACK_BIN;
  RunResult r = RunCommand(pack + " --version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "quivox-pack 7.1.0\n");
  struct Row {
    const char* command;
    std::vector<std::string> options;
  };
  const Row rows[] = {
      {"build", {"--stub", "-o INSTALLER", "--strict", "--quiet"}},
      {"archive", {"-o FILE.ace", "--solid", "--store", "--level", "--comment", "--quiet"}},
      {"info", {"INSTALLER", "signed"}},
      {"sign", {"--new-key", "--key"}},
      {"extract", {"--to", "--package"}},
      {"machine", {"--boot", "--os2", "--fixpak", "--fpk", "--no-level", "--free-mb", "--installed", "--loaded", "--ftp"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    const RunResult help = RunCommand(pack + " help " + row.command);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    // rfind at position 0 succeeds only when the help text starts with the usage line for that
    // command.
    EXPECT_EQ(help.output.rfind(std::string("usage: quivox-pack ") + row.command, 0), 0u) << help.output;
    for (const std::string& o : row.options) EXPECT_NE(help.output.find(o), std::string::npos) << o;
    const RunResult dashed = RunCommand(pack + " " + row.command + " --help");
    EXPECT_EQ(dashed.exitCode, 0);
    // The --help form must produce exactly the output of the help command.
    EXPECT_EQ(dashed.output, help.output);
  }
  r = RunCommand(pack + " help nosuch");
  // An unknown command exits with 2, not the 1 used for refused inputs.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find("unknown command \"nosuch\""), std::string::npos);
}

TEST(PackSign, AnEndlessFileIsRefused) {
  // /dev/zero never ends. The expected message concerns the file to sign, even though the key path
  // does not exist either.
  const RunResult r = RunCommand(std::string(QUIVOX_PACK_BIN) + " sign /dev/zero --key /nonexistent");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("/dev/zero: the file to sign is not a regular file"), std::string::npos) << r.output;
}
}  // namespace
