/*
 * Checks that a machine description in INI form is read into a Machine: drive folders, boot drive,
 * free space, loaded modules, FTP, PCI source, programs and a raw copy of every section. Relative
 * paths are taken from the file's own folder, and keys and section names match in any case. Every
 * error starts with FILE:LINE:. CurrentMachine reads the file named by QUIVOX_MACHINE on first
 * use, or else creates a default machine under XDG_DATA_HOME. It is tested in child processes so
 * that first use really is first.
 */
#include <cstdlib>

#include "os2/machine.h"
#include "os2_fixture.h"

namespace {

using os2test::WriteFile;

// Each test gets a temporary root holding c and other/d. Write always rewrites root/machine.ini,
// so relative entries resolve inside root.
class MachineFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = os2test::MakeTempDir();
    std::filesystem::create_directories(root + "/c");
    std::filesystem::create_directories(root + "/other/d");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::string Write(const std::string& text) {
    std::string file = root + "/machine.ini";
    WriteFile(file, text);
    return file;
  }
  std::string root;
};

// 'library-only' sets both ftpAvailable and ftpEntryMissing. The modules list is split on commas,
// with blanks trimmed and the trailing empty item dropped. sections keeps lower-cased keys with
// raw values, so drives c stays "c" while the drive itself is resolved to a full path.
TEST_F(MachineFile, ReadsEverySetting) {
  WriteFile(root + "/pci.lst", "");
  std::string file = Write(
      "# a test machine\r\n"
      "[Drives]\r\n"
      "C = c            ; host folder of drive C:\n"
      "d = " + root + "/other/d\n"
      "boot = D:\n"
      "[free-space]     ; megabytes\n"
      "c = 14\n"
      "[modules]\n"
      "loaded = QRXPMI.DLL, PMMERGE.DLL ,\n"
      "[ftp]\n"
      "available = library-only\n"
      "connect-to = ftp.kelvaro.example:21:127.0.0.1:2121\n"
      "[pci]\n"
      "source = pci.lst\n"
      "[programs]\n"
      "command-processor = bin/cmd\n"
      "[engine]\n"
      "Object-Store = wps.ini\n");
  Machine m;
  std::string error;
  ASSERT_TRUE(LoadMachineFile(file, m, error)) << error;
  EXPECT_EQ(m.sourceFile, file);
  EXPECT_EQ(m.drives.size(), 2u);
  EXPECT_EQ(m.drives['C'], root + "/c");
  EXPECT_EQ(m.drives['D'], root + "/other/d");
  EXPECT_EQ(m.bootDrive, 'D');
  EXPECT_EQ(m.freeSpaceMb.at('C'), 14u);
  EXPECT_EQ(m.loadedModules, (std::vector<std::string>{"QRXPMI.DLL", "PMMERGE.DLL"}));
  EXPECT_EQ(m.ftpAvailable, std::optional<bool>(true));
  EXPECT_TRUE(m.ftpEntryMissing);
  EXPECT_EQ(m.ftpConnectTo, "ftp.kelvaro.example:21:127.0.0.1:2121");
  EXPECT_EQ(m.pciSource, root + "/pci.lst");
  EXPECT_EQ(m.commandProcessor, root + "/bin/cmd");
  EXPECT_EQ(m.sections["engine"]["object-store"], "wps.ini");
  EXPECT_EQ(m.sections["drives"]["c"], "c");
  EXPECT_EQ(m.sections["ftp"]["available"], "library-only");
}

// Without a boot key the boot drive is C, and the PCI source 'NONE' is stored lower-cased.
TEST_F(MachineFile, Defaults) {
  Machine m;
  std::string error;
  ASSERT_TRUE(LoadMachineFile(Write("[drives]\nC = c\n[pci]\nsource = NONE\n"), m, error)) << error;
  EXPECT_EQ(m.bootDrive, 'C');
  EXPECT_FALSE(m.ftpAvailable.has_value());
  EXPECT_FALSE(m.ftpEntryMissing);
  EXPECT_EQ(m.pciSource, "none");
  EXPECT_TRUE(m.freeSpaceMb.empty());
  EXPECT_TRUE(m.commandProcessor.empty());
}

TEST_F(MachineFile, ErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;  // expected after "FILE:"
  };
  const Case cases[] = {
      {"[drives]\nC = c\nboot = C\nfoo\n", "4: expected 'key = value'"},
      {"[drives]\nC = c\nX1 = c\n", "3: unknown drive letter 'x1'"},
      {"[drives]\nC = c\nboot = D\n", "3: boot drive D: is not among the drives"},
      {"[drives]\nC = c\nboot = 7\n", "3: bad boot drive '7'"},
      {"[drives]\nD = c\n", "1: boot drive C: is not among the drives"},
      {"[drives]\nC = missing\n", "2: folder of drive C: does not exist"},
      {"[drives]\nC = c\n[free-space]\nC = 14x\n", "4: bad number '14x'"},
      {"[drives]\nC = c\n[free-space]\nC = -1\n", "4: bad number '-1'"},
      {"[drives]\nC = c\n[free-space]\nC = 99999999999\n", "4: bad number"},
      {"[drives]\nC = c\n[free-space]\nE = 3\n", "4: unknown drive letter 'E'"},
      {"[drives]\nC = c\n[ftp]\navailable = maybe\n", "4: bad value 'maybe'"},
      {"[drives]\nC = c\n[ftp]\nconect-to = x\n", "4: unknown key 'conect-to' in [ftp]"},
      {"[drives]\nC = c\n[modules]\nload = X\n", "4: unknown key 'load' in [modules]"},
      {"[drives]\nC = c\n[programs]\nshell = x\n", "4: unknown key 'shell' in [programs]"},
      {"[drives]\nC = c\n[pci]\nsource = nolist.txt\n", "4: device list does not exist"},
      {"C = c\n", "1: setting outside a section"},
      {"[drives\nC = c\n", "1: bad section heading"},
      {"[]\n", "1: empty section name"},
      {"[drives]\n = c\n", "2: missing key"},
      {"[drives]\nC = c\nc = c\n", "3: duplicate key 'c' in [drives]"},
      {"[drives]\n", "1: no drives"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    std::string file = Write(k.text);
    Machine m;
    std::string error;
    EXPECT_FALSE(LoadMachineFile(file, m, error));
    EXPECT_EQ(error.rfind(file + ":" + k.error, 0), 0u) << error;
  }
  Machine m;
  std::string error;
  EXPECT_FALSE(LoadMachineFile(root + "/absent.ini", m, error));
  EXPECT_EQ(error.rfind(root + "/absent.ini:0: cannot read", 0), 0u) << error;
}

// The first use of the machine happens in a fresh process for these.
TEST_F(MachineFile, BadFileEndsTheProcessWithItsMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string file = Write("[drives]\nC = c\n[free-space]\nC = lots\n");
  EXPECT_EXIT(
      {
        ::setenv("QUIVOX_MACHINE", file.c_str(), 1);
        CurrentMachine();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "quivox: machine description .*machine.ini:4: bad number 'lots'");
}

// In the child the machine is a single drive C: whose folder is created under
// XDG_DATA_HOME/quivox/machine/c. DriveFolder also accepts the letter in lower case, and any
// failed check exits with 2.
TEST_F(MachineFile, DefaultMachineIsCreatedOnFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string data = root + "/data";
  EXPECT_EXIT(
      {
        ::unsetenv("QUIVOX_MACHINE");
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const Machine& m = CurrentMachine();
        bool ok = m.bootDrive == 'C' && m.drives.size() == 1 &&
                  m.drives.at('C') == data + "/quivox/machine/c" &&
                  std::filesystem::is_directory(data + "/quivox/machine/c") &&
                  *DriveFolder('c') == m.drives.at('C');
        std::exit(ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  // An empty XDG_DATA_HOME falls back to HOME/.local/share. The variable is restored afterwards,
  // or unset if it was unset before.
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty()) { EXPECT_EQ(DefaultMachineFolder(), home + "/.local/share/quivox/machine/c"); }
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EQ(DefaultMachineFolder(), data + "/quivox/machine/c");
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
