/*
 * Tests the startup checks against a simulated machine. Each test builds drive folders under its
 * own temporary directory and maps drive letters to them with UseMachine. It then checks how
 * QueryOsLevel reads the SYSLEVEL files from the boot drive, how ApplyBootDrive rewrites the fixed
 * paths and variables, the free-space and loaded-module queries, and the PATH search of
 * OwnFilePath. Variables and fixed paths are reset around each test so that changes never carry
 * over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os2/machine.h"
#include "pack/machine_writer.h"
#include "payload/variables.h"
#include "shared/fixed_paths.h"
#include "startup/startup.h"

namespace fs = std::filesystem;

namespace {
class Prerequisites : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make the folder unique per run and per test. It is removed
    // first in case an earlier run left it behind.
    root_ = fs::temp_directory_path() /
            ("quivox-startup-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    Use('C');
    ResetVariables();
    ResetFixedPaths();
  }
  void TearDown() override {
    ResetVariables();
    ResetFixedPaths();
    fs::remove_all(root_);
  }

  // A machine with the given boot drive; C: always exists.
  void Use(char boot, int64_t freeMb = -1, std::vector<std::string> loaded = {}) {
    // The C: and boot-drive folders each get OS2\INSTALL. When the boot drive is C, the loop
    // creates the same folders twice, which create_directories allows.
    Machine m;
    for (char letter : {'C', boot}) {
      fs::create_directories(root_ / std::string(1, letter) / "OS2" / "INSTALL");
      m.drives[letter] = (root_ / std::string(1, letter)).string();
    }
    m.bootDrive = boot;
    // A negative freeMb leaves freeSpaceMb unset; the FreeSpace test then sees the host folder's
    // real free space.
    if (freeMb >= 0) m.freeSpaceMb[boot] = static_cast<uint64_t>(freeMb);
    m.loadedModules = std::move(loaded);
    UseMachine(m);
    boot_ = boot;
  }

  // Writes into OS2\INSTALL of whichever drive the last Use call made the boot drive.
  void WriteLevel(const char* name, const std::string& bytes) {
    std::ofstream(root_ / std::string(1, boot_) / "OS2" / "INSTALL" / name, std::ios::binary) << bytes;
  }

  fs::path root_;
  char boot_ = 'C';
};

// The FixPak number goes in the high 16 bits and the version in the low bits. For example,
// Level(32, 0x30) is 32*65536 + 48 = 2097200.
LONG Level(int fixPak, int version) { return fixPak * 65536 + version; }

TEST_F(Prerequisites, LevelFiles) {
  // The level number is read from the level text starting at its fifth character: "XR03032" gives
  // 32 and "XR091234" gives 1234, while "XR0_ABC" has no digits there and gives 0. In these cases
  // SYSLEVEL.FPK changes the result only next to "XR04004". A cut header, a cut record or a bad
  // record offset at bytes 33 to 36 gives kUnknownOsLevel.
  struct Case {
    const char* why;
    std::string system;   // empty: no file
    std::string fixPak;   // empty: no file
    LONG level;
  } cases[] = {
      {"no level file", "", "", kUnknownOsLevel},
      {"Warp 3 FixPak 32", LevelFileBytes(0x30, "XR03032"), "", Level(32, 0x30)},
      {"Warp 3 FixPak 31", LevelFileBytes(0x30, "XR03031"), "", Level(31, 0x30)},
      {"Warp 4 FixPak 4, FixPak file 6", LevelFileBytes(0x40, "XR04004"),
       LevelFileBytes(0x11, "XR_M006"), Level(6, 0x40)},
      {"Warp 4 FixPak 4, no FixPak file", LevelFileBytes(0x40, "XR04004"), "", Level(4, 0x40)},
      {"Warp 4 FixPak 5: FixPak file not read", LevelFileBytes(0x40, "XR04005"),
       LevelFileBytes(0x40, "XR04001"), Level(5, 0x40)},
      {"no digits from the fifth character", LevelFileBytes(0x40, "XR0_ABC"), "", Level(0, 0x40)},
      {"digits stop at the level text's end", LevelFileBytes(0x45, "XR091234"), "", Level(1234, 0x45)},
      {"record elsewhere in the file", LevelFileBytes(0x30, "XR03040", 300), "", Level(40, 0x30)},
      {"version 2.11", LevelFileBytes(0x21, "XR02099"), "", Level(99, 0x21)},
      {"short header", LevelFileBytes(0x30, "XR03001").substr(0, 30), "", kUnknownOsLevel},
      {"record cut in its level text", LevelFileBytes(0x30, "XR03001").substr(0, 37 + 12), "",
       kUnknownOsLevel},
      {"record offset past the end",
       LevelFileBytes(0x30, "XR03001").replace(33, 4, "\xF0\xFF\xFF\x7F"), "", kUnknownOsLevel},
      {"record offset of 4 GiB - 1",
       LevelFileBytes(0x30, "XR03001").replace(33, 4, "\xFF\xFF\xFF\xFF"), "", kUnknownOsLevel},
      {"short FixPak file ignored", LevelFileBytes(0x40, "XR04002"), "junk", Level(2, 0x40)},
  };
  for (const Case& c : cases) {
    // The folder is rebuilt each case so that a level file from the previous case never lingers; C
    // is the boot drive here.
    fs::remove_all(root_ / "C" / "OS2" / "INSTALL");
    fs::create_directories(root_ / "C" / "OS2" / "INSTALL");
    if (!c.system.empty()) WriteLevel("SYSLEVEL.OS2", c.system);
    if (!c.fixPak.empty()) WriteLevel("SYSLEVEL.FPK", c.fixPak);
    EXPECT_EQ(QueryOsLevel(), c.level) << c.why;
  }
}

TEST_F(Prerequisites, HighVersionByteIsWidenedAsSigned) {
  WriteLevel("SYSLEVEL.OS2", LevelFileBytes(0x90, "XR09007"));
  // The byte 0x90 is widened as a signed char to -0x70. So the result is 7*65536 - 112 = 0x6FF90,
  // whose low byte is still 0x90.
  EXPECT_EQ(QueryOsLevel(), 7 * 65536 - 0x70);
  EXPECT_EQ(QueryOsLevel() & 0xFF, 0x90);
}

TEST_F(Prerequisites, LevelFilesAreReadFromTheBootDrive) {
  // Only D: gets a level file, so a correct level proves that D: was read rather than C:.
  Use('D');
  WriteLevel("SYSLEVEL.OS2", LevelFileBytes(0x30, "XR03035"));
  EXPECT_EQ(QueryOsLevel(), Level(35, 0x30));
}

TEST_F(Prerequisites, BootDriveGoesIntoPathsAndVariables) {
  Use('D');
  ASSERT_TRUE(SetVariable("%INSTALLPATH%", "C:\\"));
  // ApplyBootDrive puts the boot letter into the fixed paths and replaces the drive letter of
  // %INSTALLPATH%. %WINPATH% and %USERPATH% keep C:. Drive numbers start at 1, so D is 4.
  ApplyBootDrive();
  EXPECT_STREQ(InstallLogPath, "D:\\OS2\\INSTALL\\QXINST.LOG");
  EXPECT_STREQ(ConfigSysPath, "D:\\CONFIG.SYS");
  EXPECT_STREQ(ConfigBackupPath, "D:\\CONFIG.QRX");
  EXPECT_STREQ(DriverFilePath, "D:\\OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD");
  EXPECT_STREQ(VariableValue("%INSTALLPATH%"), "D:\\");
  EXPECT_STREQ(VariableValue("%BOOTDRIVE%"), "D");
  EXPECT_STREQ(VariableValue("%WINPATH%"), "C:\\OS2\\MDOS\\WINOS2");
  EXPECT_STREQ(VariableValue("%USERPATH%"), "C:\\ZOVA");
  EXPECT_EQ(BootDriveNumber(), 4u);

  // An empty %INSTALLPATH% becomes the bare boot letter "D".
  ASSERT_TRUE(SetVariable("%INSTALLPATH%", ""));
  ApplyBootDrive();
  EXPECT_STREQ(VariableValue("%INSTALLPATH%"), "D");
}

TEST_F(Prerequisites, FreeSpace) {
  // Drive 3 is C:, counting A as 1. The mapped figure comes back unchanged, from 0 up to 8000000
  // MB.
  for (int64_t mb : {0, 3, 4, 14, 15, 16, 5000, 8000000}) {
    Use('C', mb);
    EXPECT_EQ(FreeMegabytes(3), static_cast<ULONG>(mb));
  }
  EXPECT_EQ(FreeMegabytes(26), 0u);  // no such drive
  Use('C');
  EXPECT_GT(FreeMegabytes(3), 0u);   // the host folder's real free space
}

TEST_F(Prerequisites, DriverModule) {
  // With only PMMERGE.DLL loaded the answer is 0; adding QRXPMI.DLL makes it 1.
  Use('C', -1, {"PMMERGE.DLL"});
  EXPECT_EQ(DriverModuleLoaded(), 0);
  Use('C', -1, {"PMMERGE.DLL", "QRXPMI.DLL"});
  EXPECT_EQ(DriverModuleLoaded(), 1);
}

// A bare name is searched through PATH in order. a/inst is skipped because it is not executable,
// so b/inst is found. A name that is not found, names containing a slash and the empty name come
// back unchanged. PATH is put back afterwards.
TEST(OwnFile, PathLookupLikeAShell) {
  const fs::path dir = fs::temp_directory_path() / ("quivox-own-" + std::to_string(::getpid()));
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  std::ofstream(dir / "a" / "inst") << "x";                      // not executable
  std::ofstream(dir / "b" / "inst") << "x";
  fs::permissions(dir / "b" / "inst", fs::perms::owner_all);
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((dir / "a").string() + ":" + (dir / "b").string()).c_str(), 1);
  EXPECT_EQ(OwnFilePath("inst"), (dir / "b" / "inst").string());
  EXPECT_EQ(OwnFilePath("missing"), "missing");
  EXPECT_EQ(OwnFilePath("./inst"), "./inst");
  EXPECT_EQ(OwnFilePath("/x/inst"), "/x/inst");
  EXPECT_EQ(OwnFilePath(""), "");
  setenv("PATH", saved.c_str(), 1);
  fs::remove_all(dir);
}
}  // namespace
