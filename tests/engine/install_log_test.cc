/*
 * Checks the install log: OpenLog appending a section of header, version and start lines,
 * LogRecord writing one record, the two ways to end a section, RecordPath, FindCurrentSection
 * finding the newest matching section, and RollBackFiles deleting that section's files. Each
 * record is one line, so the tests aim at values and log lines holding line breaks, NUL bytes or
 * too many characters.
 */
#include <cstdio>
#include <string>

#include "engine/install_log.h"
#include "engine/rollback.h"
#include "engine_fixture.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace {

class InstallLogTest : public EngineTest {};

std::string Section(const std::string& name, const std::string& version, const std::string& body) {
  return "[" + name + "]\r\n<Version>," + version + "\r\n<Start>\r\n" + body;
}

TEST_F(InstallLogTest, OpenLogAppendsASectionAndTheEndsCloseIt) {
  // The old bytes lack a line end, yet the new header follows them directly.
  const std::string earlier = "old bytes without line end";
  Write("C:\\OS2\\INSTALL\\QXINST.LOG", earlier);
  ASSERT_EQ(OpenLog(), 0);
  LogRecord("<FileInst>,%s\r\n", "C:\\A,B.TXT");
  EndLogSection();
  EXPECT_EQ(InstallLogStream, nullptr);
  EndLogSection();  // nothing open: nothing more
  EXPECT_EQ(LogText(), earlier + Section("Kelvaro ZOVA Graphics", "2.1",
                                         "<FileInst>,C:\\A,B.TXT\r\n<End>\r\n"));

  ASSERT_EQ(OpenLog(), 0);
  // A section ended as removed holds <Removed> before a single <End>; LogClosed is set here as
  // RollBackFiles sets it.
  EndLogSectionRemoved();
  LogClosed = 1;
  EndLogSection();
  EXPECT_EQ(LogText(), earlier +
                           Section("Kelvaro ZOVA Graphics", "2.1",
                                   "<FileInst>,C:\\A,B.TXT\r\n<End>\r\n") +
                           Section("Kelvaro ZOVA Graphics", "2.1", "<Removed>\r\n<End>\r\n"));
}

// A value with a line break would write a record of its own, which the
// rollback would then act on.
TEST_F(InstallLogTest, AValueHoldingALineBreakIsRefused) {
  ASSERT_EQ(OpenLog(), 0);
  // CR and LF, alone or together, are refused; the tab below passes, as only line breaks could
  // start a record of their own.
  for (const char* value : {"C:\\A\r\n<FileInst>,C:\\CONFIG.SYS", "C:\\A\n", "C:\\A\rB"})
    EXPECT_FALSE(LogRecord("<FileInst>,%s\r\n", value)) << value;
  EXPECT_TRUE(LogRecord("<CFAddLine>,%s,%s\r\n", "C:\\CONFIG.SYS", "REM tab\there"));
  EndLogSection();
  EXPECT_EQ(LogText(), Section("Kelvaro ZOVA Graphics", "2.1",
                               "<CFAddLine>,C:\\CONFIG.SYS,REM tab\there\r\n<End>\r\n"));
}

TEST_F(InstallLogTest, OpenLogFailsWithoutTheInstallFolder) {
  // root_/c is the host folder of drive C:; without C:\OS2\INSTALL the log cannot open and OpenLog
  // returns 1.
  std::filesystem::remove_all(root_ / "c" / "OS2");
  EXPECT_EQ(OpenLog(), 1);
  EXPECT_EQ(InstallLogStream, nullptr);
}

TEST_F(InstallLogTest, RecordPathsKeepAbsoluteNamesAndPrefixRelativeOnes) {
  struct Case {
    const char* base;
    const char* name;
    const char* record;
  } cases[] = {
      {"C:\\", "OS2\\DRIVERS\\NEW\\A.BPD", "C:\\OS2\\DRIVERS\\NEW\\A.BPD"},
      {"D:x", "X.DLL", "D:x\\X.DLL"},  // %INSTALLPATH% holds three characters
      {"C:\\", "D:\\PRODUCT\\DISK\\X", "D:\\PRODUCT\\DISK\\X"},
      {"C:\\", "A", "C:\\A"},
  };
  for (const Case& c : cases) {
    // Relative names get %INSTALLPATH% and a backslash when the base lacks one, so "D:x" plus
    // "X.DLL" gives "D:x\X.DLL"; "C:\" is not doubled and names with a drive letter stay as they
    // are.
    SetVariable("%INSTALLPATH%", c.base);
    EXPECT_EQ(RecordPath(c.name), c.record) << c.base << " + " << c.name;
  }
}

TEST_F(InstallLogTest, TheLastMatchingHeaderAndVersionPairWins) {
  struct Case {
    const char* name;
    std::string log;
    long versionLine;  // -1: no section
  } cases[] = {
      {"no log content", "", -1},
      {"one section", Section("Kelvaro ZOVA Graphics", "2.1", "<End>\r\n"), 2},
      {"the newest of two", Section("Kelvaro ZOVA Graphics", "2.1", "<End>\r\n") +
                                Section("Kelvaro ZOVA Graphics", "2.1", "x\r\n"),
       6},
      {"a longer name and version contain ours",
       Section("The Kelvaro ZOVA Graphics Pack", "2.10", ""), 2},
      {"another version does not match", Section("Kelvaro ZOVA Graphics", "2.0", ""), -1},
      {"a header must start the line", " [Kelvaro ZOVA Graphics]\r\n<Version>,2.1\r\n", -1},
      {"the version must follow directly",
       "[Kelvaro ZOVA Graphics]\r\n\r\n<Version>,2.1\r\n", -1},
      {"no line ends at all", "[Kelvaro ZOVA Graphics]<Version>,2.1", -1},
      {"a header as the file's last line", "x\r\n[Kelvaro ZOVA Graphics]", -1},
      {"NUL bytes in the lines", std::string("[Kelvaro ZOVA Graphics]\0\r\n<Version>,\0 2.1\r\n", 43),
       2},
      {"a line longer than the buffer counts as pieces",
       std::string(8195 * 2, 'z') + "\r\n" + Section("Kelvaro ZOVA Graphics", "2.1", ""), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is handed over positioned at its end, right after the write.
    std::FILE* f = std::tmpfile();
    std::fwrite(c.log.data(), 1, c.log.size(), f);
    EXPECT_EQ(FindCurrentSection(f, "Kelvaro ZOVA Graphics", "2.1"), c.versionLine);
    std::fclose(f);
  }
}

TEST_F(InstallLogTest, RollbackDeletesOnlyTheNewestSectionsFiles) {
  MakePage();
  for (const char* f : {"C:\\OLD.TXT", "C:\\ZOVA\\A.TXT", "D:\\B,C.TXT", "C:\\OTHER.TXT",
                        "C:\\ZOVA\\AFTER.TXT"})
    Write(f, "x");
  // The newest Kelvaro section is the third; the older same-named section and the other product's
  // section stay untouched, and the record after <End> belongs to no section.
  std::string log = Section("Kelvaro ZOVA Graphics", "2.1", "<FileInst>,C:\\OLD.TXT\r\n<End>\r\n") +
                    Section("Other Product", "2.1", "<FileInst>,C:\\OTHER.TXT\r\n<End>\r\n") +
                    Section("Kelvaro ZOVA Graphics", "2.1",
                            "<NewDir>,C:\\ZOVA\r\n<FileInst>,C:\\ZOVA\\A.TXT\r\n"
                            "<FileInst>,D:\\B,C.TXT\n<FileInst>\r\n<FileInst>,C:\\GONE.TXT\r\n"
                            "<Removed>\r\n<End>\r\n<FileInst>,C:\\ZOVA\\AFTER.TXT\r\n");
  Write("C:\\OS2\\INSTALL\\QXINST.LOG", log);
  // The rollback counts FilesDone down and posts each value, so starting from 2 the page sees 1, 0
  // and -1.
  FilesDone = 2;
  RollBackFiles();
  EXPECT_EQ(LogClosed, 1);
  EXPECT_TRUE(Exists("C:\\OLD.TXT"));
  EXPECT_TRUE(Exists("C:\\OTHER.TXT"));
  EXPECT_TRUE(Exists("C:\\ZOVA\\AFTER.TXT"));
  EXPECT_FALSE(Exists("C:\\ZOVA\\A.TXT"));
  EXPECT_FALSE(Exists("D:\\B,C.TXT"));
  EXPECT_TRUE(Exists("C:\\ZOVA"));  // directories stay
  EXPECT_EQ(FilesDone, -1);
  EXPECT_EQ(pageStorage_.filesDoneSeen, (std::vector<int>{1, 0, -1}));
  EXPECT_EQ(LogText(), log);  // the rollback only reads
}

TEST_F(InstallLogTest, RollbackIgnoresDamagedRecords) {
  Write("C:\\KEEP", "x");
  Write("C:\\KEEPTOO", "x");
  // The NUL cuts the first name short and the second runs past 9000 characters; neither file may
  // be deleted and FilesDone stays 0.
  std::string log = Section("Kelvaro ZOVA Graphics", "2.1",
                            std::string("<FileInst>,C:\\KEEP\0junk\r\n", 25) + "<FileInst>,C:\\KEEPTOO" +
                                std::string(9000, 'q') + "\r\n<End>\r\n");
  Write("C:\\OS2\\INSTALL\\QXINST.LOG", log);
  RollBackFiles();
  EXPECT_TRUE(Exists("C:\\KEEP"));
  EXPECT_TRUE(Exists("C:\\KEEPTOO"));
  EXPECT_EQ(FilesDone, 0);
}

TEST_F(InstallLogTest, RollbackWithoutLogOrSectionDeletesNothing) {
  Write("C:\\A.TXT", "x");
  RollBackFiles();
  EXPECT_EQ(LogClosed, 1);
  // A section of version 3.0 does not match the running 2.1, so its record is left alone.
  Write("C:\\OS2\\INSTALL\\QXINST.LOG", Section("Kelvaro ZOVA Graphics", "3.0", "<FileInst>,C:\\A.TXT\r\n"));
  RollBackFiles();
  EXPECT_TRUE(Exists("C:\\A.TXT"));
}

}  // namespace
