/*
 * Tests how OS/2 path names become host paths below a drive's folder. It covers case-insensitive
 * matching that keeps the case stored on the host, the current drive and per-drive current
 * folders, dot segments that cannot climb above a root, and symbolic links that are followed only
 * while they stay inside the drive. The translations are checked twice, once with openat2 lookups
 * and once with the component walk forced by ForceNoOpenat2, which TearDown switches back off.
 * Other tests cover the case of new names, the current-disk calls and the codes of create and
 * delete.
 */
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "os2/beneath.h"
#include "os2/files.h"
#include "os2_fixture.h"

namespace {

using os2test::Exists;
using os2test::ReadFile;
using os2test::WriteFile;

// SetUp builds a tree with two files whose names differ only in case, and links that stay inside
// C:, leave it, dangle or point at themselves.
class Paths : public os2test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    WriteFile(c + "/Zova/Bin/x.dll", "module");
    WriteFile(c + "/OS2/CONFIG.SYS", "cfg");
    WriteFile(c + "/dup/DUP", "upper");
    WriteFile(c + "/dup/dup", "lower");
    std::filesystem::create_directories(c + "/empty");
    std::filesystem::create_directories(root + "/outside");
    WriteFile(root + "/outside/secret", "s");
    std::filesystem::create_symlink(root + "/outside", c + "/out");
    std::filesystem::create_symlink(c + "/Zova", c + "/in");
    std::filesystem::create_symlink(root + "/outside/secret", c + "/fileout");
    std::filesystem::create_symlink(root + "/nowhere", c + "/dangling");
    std::filesystem::create_symlink("Zova/Bin", c + "/rel");         // relative, inside
    std::filesystem::create_symlink("../OS2", c + "/Zova/back");     // climbs, stays inside
    std::filesystem::create_symlink("../outside", c + "/up");        // climbs out
    std::filesystem::create_symlink("Bin/../../../outside", c + "/Zova/deep");
    std::filesystem::create_symlink("loop", c + "/loop");
    std::filesystem::create_symlink("OS2/CONFIG.SYS", c + "/cfg");  // a file, inside
  }
  void ExpectTranslations() {
    // The relative cases below resolve against this folder, C:\Zova.
    ASSERT_EQ(DosSetCurrentDir("C:\\zova"), NO_ERROR);
    struct Case {
      const char* path;
      APIRET rc;
      const char* os2;   // expected full form
      const char* host;  // expected host path below the test root
    };
    // Existing components take the host's case and new ones keep the caller's; .. stops at the
    // root; a bare drive letter means that drive's current folder; a path below a file still
    // translates. Where two host names differ only in case, an exact match wins, else the first in
    // name order, here DUP. A link out of the drive, a dangling or looping link, and an unknown
    // drive fail with an empty full form.
    const Case cases[] = {
        {"C:\\zova\\bin\\X.DLL", NO_ERROR, "C:\\Zova\\Bin\\x.dll", "/c/Zova/Bin/x.dll"},
        {"c:/ZOVA/bin/New.Txt", NO_ERROR, "C:\\Zova\\Bin\\New.Txt", "/c/Zova/Bin/New.Txt"},
        {"C:\\New\\Sub\\", NO_ERROR, "C:\\New\\Sub", "/c/New/Sub"},
        {"C:\\Zova\\..\\..\\..\\os2", NO_ERROR, "C:\\OS2", "/c/OS2"},
        {"C:\\a\\.\\b\\..\\c", NO_ERROR, "C:\\a\\c", "/c/a/c"},
        {"C:\\..\\..", NO_ERROR, "C:\\", "/c"},
        {"C:\\", NO_ERROR, "C:\\", "/c"},
        {"\\os2\\config.sys", NO_ERROR, "C:\\OS2\\CONFIG.SYS", "/c/OS2/CONFIG.SYS"},
        {"bin\\x.dll", NO_ERROR, "C:\\Zova\\Bin\\x.dll", "/c/Zova/Bin/x.dll"},
        {"..\\OS2", NO_ERROR, "C:\\OS2", "/c/OS2"},
        {"C:bin", NO_ERROR, "C:\\Zova\\Bin", "/c/Zova/Bin"},
        {"C:", NO_ERROR, "C:\\Zova", "/c/Zova"},
        {"d:file", NO_ERROR, "D:\\file", "/d/file"},
        {"D:", NO_ERROR, "D:\\", "/d"},
        {"C:\\dup\\Dup", NO_ERROR, "C:\\dup\\DUP", "/c/dup/DUP"},  // first in name order
        {"C:\\dup\\dup", NO_ERROR, "C:\\dup\\dup", "/c/dup/dup"},  // exact match first
        {"C:\\IN\\bin\\x.dll", NO_ERROR, "C:\\in\\Bin\\x.dll", "/c/Zova/Bin/x.dll"},
        {"C:\\in\\..\\OS2", NO_ERROR, "C:\\OS2", "/c/OS2"},
        {"C:\\os2\\config.sys\\below", NO_ERROR, "C:\\OS2\\CONFIG.SYS\\below", "/c/OS2/CONFIG.SYS/below"},
        {"C:\\out\\secret", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\out\\new", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\fileout", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\dangling", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\REL\\x.dll", NO_ERROR, "C:\\rel\\x.dll", "/c/Zova/Bin/x.dll"},
        {"C:\\zova\\back\\config.sys", NO_ERROR, "C:\\Zova\\back\\CONFIG.SYS", "/c/OS2/CONFIG.SYS"},
        {"C:\\up\\secret", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\up", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\zova\\deep\\new", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\loop\\x", ERROR_ACCESS_DENIED, "", ""},
        {"C:\\cfg", NO_ERROR, "C:\\cfg", "/c/cfg"},
        {"E:\\x", ERROR_INVALID_DRIVE, "", ""},
        {"1:\\x", ERROR_INVALID_DRIVE, "", ""},
        {"", ERROR_PATH_NOT_FOUND, "", ""},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.path);
      ResolvedPath p;
      ASSERT_EQ(ResolveOs2Path(k.path, p), k.rc);
      std::string host;
      // HostPathOf reports success as a bool, and FullOs2Path gives an empty string for each
      // failing case.
      EXPECT_EQ(HostPathOf(k.path, host), k.rc == NO_ERROR);
      EXPECT_EQ(FullOs2Path(k.path), k.os2);
      if (k.rc == NO_ERROR) { EXPECT_EQ(host, root + k.host); }
    }
    // The explicit length keeps the embedded NUL, which makes the name invalid.
    std::string withNul("C:\\a\0b", 6);
    ResolvedPath p;
    EXPECT_EQ(ResolveOs2Path(withNul, p), ERROR_INVALID_NAME);
    // A link at the end is worked on as itself, or followed where asked.
    ASSERT_EQ(ResolveOs2Path("C:\\cfg", p, FinalLink::kFollow), NO_ERROR);
    EXPECT_EQ(p.host, root + "/c/OS2/CONFIG.SYS");
    EXPECT_EQ(p.os2, "C:\\cfg");
    // Opening goes through the link to its target's three bytes.
    std::FILE* f = Os2Fopen("C:\\CFG", "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(buf, "cfg");
  }
  void TearDown() override {
    ForceNoOpenat2(false);
    MachineTest::TearDown();
  }
};

// The same answers whether the kernel looks the path up in one call or the
// layer walks it a component at a time.
TEST_F(Paths, Translation) {
  // Both passes must give the same results; ForceNoOpenat2(true) forces the component walk.
  for (bool walk : {false, true}) {
    SCOPED_TRACE(walk ? "component walk" : "openat2");
    ForceNoOpenat2(walk);
    ExpectTranslations();
  }
}

TEST_F(Paths, NewNamesKeepTheirCase) {
  // The existing folder keeps its host spelling Zova while the new file keeps NewName.TXT.
  std::FILE* f = Os2Fopen("c:\\zova\\NewName.TXT", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  std::fclose(f);
  EXPECT_TRUE(Exists(c + "/Zova/NewName.TXT"));
  ASSERT_EQ(DosCreateDir("C:\\ZOVA\\MixedDir"), NO_ERROR);
  EXPECT_TRUE(std::filesystem::is_directory(c + "/Zova/MixedDir"));
  // Opening an existing file by another spelling finds it rather than
  // creating a second one.
  int fd = Os2OpenFd("C:\\ZOVA\\NEWNAME.txt", O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "y", 1), 1);
  ::close(fd);
  EXPECT_EQ(ReadFile(c + "/Zova/NewName.TXT"), "xy");
  // The rename across drives also finds the source by another spelling.
  EXPECT_EQ(Os2Rename("C:\\zova\\newname.txt", "D:\\Moved.txt"), 0);
  EXPECT_EQ(ReadFile(d + "/Moved.txt"), "xy");
  EXPECT_EQ(Os2Remove("d:\\MOVED.TXT"), 0);
  EXPECT_FALSE(Exists(d + "/Moved.txt"));
}

TEST_F(Paths, CurrentDriveAndDirectories) {
  ULONG drive = 0, map = 0;
  ASSERT_EQ(DosQueryCurrentDisk(&drive, &map), NO_ERROR);
  // Drives count from 1, so C: is 3, and the map sets one bit per drive from bit 0 for A:, here C:
  // and D:.
  EXPECT_EQ(drive, 3u);
  EXPECT_EQ(map, (1u << 2) | (1u << 3));
  EXPECT_EQ(DosSetDefaultDisk(5), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetDefaultDisk(0), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosSetCurrentDir("C:\\nothere"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosSetCurrentDir("C:\\zova\\bin\\x.dll"), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosSetCurrentDir("E:\\"), ERROR_INVALID_DRIVE);

  // Setting a directory on another drive does not change the current drive.
  ASSERT_EQ(DosSetCurrentDir("c:\\zova\\BIN"), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("D:\\"), NO_ERROR);
  char buf[64];
  ULONG len = sizeof buf;
  // Drive 0 means the current drive; the folder comes back without drive or leading backslash.
  ASSERT_EQ(DosQueryCurrentDir(0, buf, &len), NO_ERROR);
  EXPECT_STREQ(buf, "Zova\\Bin");
  len = 4;
  EXPECT_EQ(DosQueryCurrentDir(3, buf, &len), ERROR_BUFFER_OVERFLOW);
  // With too little room the needed length comes back: eight characters of Zova\Bin plus the
  // terminator.
  EXPECT_EQ(len, 9u);
  len = sizeof buf;
  ASSERT_EQ(DosQueryCurrentDir(4, buf, &len), NO_ERROR);
  // D:'s current folder is its root, given as an empty string.
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(DosQueryCurrentDir(5, buf, &len), ERROR_INVALID_DRIVE);

  ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
  ASSERT_EQ(DosCreateDir("Tools"), NO_ERROR);
  EXPECT_TRUE(std::filesystem::is_directory(d + "/Tools"));
  ASSERT_EQ(DosSetCurrentDir("tools"), NO_ERROR);
  EXPECT_EQ(FullOs2Path("readme.txt"), "D:\\Tools\\readme.txt");
  // Each drive keeps its own current folder, so C: still resolves against Zova\Bin after the
  // switch to D:.
  EXPECT_EQ(FullOs2Path("C:x.dll"), "C:\\Zova\\Bin\\x.dll");

  // Another thread sees the same process-wide state.
  std::string seen;
  std::thread([&] { seen = FullOs2Path("a"); }).join();
  EXPECT_EQ(seen, "D:\\Tools\\a");

  ResetOs2State();
  // ResetOs2State returns to drive C: and its root.
  EXPECT_EQ(FullOs2Path("a"), "C:\\a");
}

TEST_F(Paths, CreateAndDeleteReturnCodes) {
  // Current folder C:\OS2 makes its removal fail with ERROR_CURRENT_DIRECTORY.
  ASSERT_EQ(DosSetCurrentDir("C:\\OS2"), NO_ERROR);
  struct Case {
    const char* what;
    APIRET (*op)(const char*);
    const char* path;
    APIRET rc;
  };
  // Cases run in order on one tree; deleting the link C:\in removes only the link, and Zova stays
  // non-empty.
  const Case cases[] = {
      {"create existing", DosCreateDir, "C:\\ZOVA", ERROR_ACCESS_DENIED},
      {"create root", DosCreateDir, "C:\\", ERROR_ACCESS_DENIED},
      {"create below missing", DosCreateDir, "C:\\missing\\sub", ERROR_PATH_NOT_FOUND},
      {"create on unknown drive", DosCreateDir, "Q:\\x", ERROR_INVALID_DRIVE},
      {"create new", DosCreateDir, "C:\\zova\\NEWDIR", NO_ERROR},
      {"delete file", DosDelete, "C:\\zova\\bin\\X.DLL", NO_ERROR},
      {"delete missing file", DosDelete, "C:\\nofile", ERROR_FILE_NOT_FOUND},
      {"delete in missing dir", DosDelete, "C:\\nodir\\nofile", ERROR_PATH_NOT_FOUND},
      {"delete a folder as file", DosDelete, "C:\\Zova", ERROR_ACCESS_DENIED},
      {"delete link, not target", DosDelete, "C:\\in", NO_ERROR},
      {"remove non-empty dir", DosDeleteDir, "C:\\Zova", ERROR_ACCESS_DENIED},
      {"remove empty dir", DosDeleteDir, "C:\\EMPTY", NO_ERROR},
      {"remove missing dir", DosDeleteDir, "C:\\nodir", ERROR_PATH_NOT_FOUND},
      {"remove a file as dir", DosDeleteDir, "C:\\os2\\config.sys", ERROR_PATH_NOT_FOUND},
      {"remove current dir", DosDeleteDir, "C:\\os2", ERROR_CURRENT_DIRECTORY},
      {"remove root", DosDeleteDir, "C:\\", ERROR_ACCESS_DENIED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.op(k.path), k.rc);
  }
  EXPECT_TRUE(std::filesystem::is_directory(c + "/Zova/NEWDIR"));
  EXPECT_FALSE(Exists(c + "/Zova/Bin/x.dll"));
  EXPECT_FALSE(Exists(c + "/in"));
  EXPECT_TRUE(std::filesystem::is_directory(c + "/Zova"));
  EXPECT_FALSE(Exists(c + "/empty"));
}

}  // namespace
