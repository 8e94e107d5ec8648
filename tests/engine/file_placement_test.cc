#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "engine/file_placement.h"
#include "engine/install_log.h"
#include "engine/install_run.h"
#include "engine_fixture.h"
#include "os2/files.h"
#include "os2/machine.h"
#include "os2/pathinfo.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "wizard/prompts.h"

namespace {

constexpr uint32_t kTime = (44u << 25) | (5u << 21) | (1u << 16) | (12u << 11) | (30u << 5);  // 2024-05-01 12:30:00
constexpr uint32_t kTwoSecondsLater = kTime + 1;

class FilePlacementTest : public EngineTest {
 protected:
  // Places one entry and writes `bytes` into it when it gets a descriptor.
  int Place(const std::string& name, const std::string& bytes = "new", uint32_t attributes = 0x20) {
    int fd = OpenTargetFile(name.c_str(), attributes, kTime);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
    return fd;
  }
  std::string Body() {
    std::string log = LogText();
    return log.substr(log.find("<Start>\r\n") + 9);
  }
};

TEST_F(FilePlacementTest, DirectoriesAndFilesAreCreatedAndRecorded) {
  Write("C:\\OS2\\DRIVERS\\OLD", "");
  ASSERT_EQ(OpenLog(), 0);
  EXPECT_GE(Place("OS2\\DRIVERS\\NEW\\A.BPD"), 0);
  EXPECT_GE(Place("D:\\PRODUCT\\DISK\\X"), 0);
  EXPECT_GE(Place("TOP.TXT"), 0);
  EXPECT_LT(Place("D:\\PRODUCT", "", 0x10), 0);       // existing directory: silent
  EXPECT_LT(Place("D:\\PRODUCT\\EMPTY", "", 0x10), 0);  // new directory entry
  SingleFileMode = 1;
  EXPECT_GE(Place("readme.txt"), 0);
  SingleFileMode = 0;
  EXPECT_EQ(Body(),
            "<NewDir>,C:\\OS2\\DRIVERS\\NEW\r\n<FileInst>,C:\\OS2\\DRIVERS\\NEW\\A.BPD\r\n"
            "<NewDir>,D:\\PRODUCT\r\n<NewDir>,D:\\PRODUCT\\DISK\r\n<FileInst>,D:\\PRODUCT\\DISK\\X\r\n"
            "<FileInst>,C:\\TOP.TXT\r\n<NewDir>,D:\\PRODUCT\\EMPTY\r\n");
  EXPECT_EQ(Read("C:\\OS2\\DRIVERS\\NEW\\A.BPD"), "new");
  EXPECT_TRUE(presenter_.Texts().empty());
  EXPECT_EQ(InstallState, RunState::NotStarted);
}

TEST_F(FilePlacementTest, NewerFilesAreAskedAbout) {
  struct Case {
    const char* what;
    uint32_t existingTime;
    std::vector<int> answers;
    bool replaced;
    int extractError;
    int installState;
    int overwriteAll;
  } cases[] = {
      {"same time: no question", kTime, {}, true, 0, 0, 0},
      {"older: no question", kTime - (1u << 11), {}, true, 0, 0, 0},
      {"newer, Yes", kTwoSecondsLater, {kAnswerYes}, true, 0, 0, 0},
      {"newer, No keeps it and records nothing", kTwoSecondsLater, {kAnswerNo}, false, 0, 0, 0},
      {"newer, Cancel aborts", kTwoSecondsLater, {kAnswerCancel}, false, 255, 2, 0},
      {"newer, All", kTwoSecondsLater, {kAnswerAll}, true, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    ExtractError = 0;
    InstallState = RunState::NotStarted;
    AbortReason = 0;
    std::filesystem::remove(Host("C:\\OS2\\INSTALL\\QXINST.LOG"));
    Write("C:\\ZOVA\\A.DLL", "old");
    SetDosTime("C:\\ZOVA\\A.DLL", c.existingTime);
    presenter_.AnswerQuestions(c.answers);
    size_t asked = presenter_.Questions().size();
    ASSERT_EQ(OpenLog(), 0);
    Place("ZOVA\\A.DLL");
    EXPECT_EQ(presenter_.Questions().size() - asked, c.answers.size());
    EXPECT_EQ(Read("C:\\ZOVA\\A.DLL"), c.replaced ? "new" : "old");
    EXPECT_EQ(Body(), c.replaced ? "<FileInst>,C:\\ZOVA\\A.DLL\r\n" : "");
    EXPECT_EQ(ExtractError, c.extractError);
    EXPECT_EQ(static_cast<int>(InstallState), c.installState);
    EXPECT_EQ(OverwriteNewerAll, c.overwriteAll);
  }
  ASSERT_FALSE(presenter_.Questions().empty());
  EXPECT_EQ(presenter_.Questions().back(),
            "File \"C:\\ZOVA\\A.DLL\" has a newer modification time. Overwrite?");
}

TEST_F(FilePlacementTest, AllHoldsForLaterFiles) {
  for (const char* f : {"C:\\A", "C:\\B", "C:\\C"}) {
    Write(f, "old");
    SetDosTime(f, kTwoSecondsLater);
  }
  presenter_.AnswerQuestions({kAnswerAll});
  Place("A");
  Place("C:\\B");
  Place("C");
  EXPECT_EQ(presenter_.Questions(),
            (std::vector<std::string>{"File \"C:\\A\" has a newer modification time. Overwrite?"}));
  EXPECT_EQ(Read("C:\\B") + Read("C:\\C"), "newnew");
}

TEST_F(FilePlacementTest, ReadOnlyAndLoadedFilesAreReplaced) {
  Write("C:\\ZOVA\\RO.TXT", "old");
  SetDosTime("C:\\ZOVA\\RO.TXT", kTime);
  FILESTATUS3 info{};
  ASSERT_EQ(DosQueryPathInfo("C:\\ZOVA\\RO.TXT", FIL_STANDARD, &info, sizeof info), NO_ERROR);
  info.attrFile = FILE_READONLY | FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\ZOVA\\RO.TXT", FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  ASSERT_NE(DosDelete("C:\\ZOVA\\RO.TXT"), NO_ERROR);  // really protected

  Write("C:\\ZOVA\\QRXPMI.DLL", "old");
  SetDosTime("C:\\ZOVA\\QRXPMI.DLL", kTime);
  Machine machine = CurrentMachine();
  machine.loadedModules = {"C:\\ZOVA\\QRXPMI.DLL"};
  UseMachine(machine);
  ASSERT_NE(DosDelete("C:\\ZOVA\\QRXPMI.DLL"), NO_ERROR);  // in use

  EXPECT_GE(Place("ZOVA\\RO.TXT"), 0);
  EXPECT_GE(Place("ZOVA\\QRXPMI.DLL"), 0);
  EXPECT_EQ(Read("C:\\ZOVA\\RO.TXT") + Read("C:\\ZOVA\\QRXPMI.DLL"), "newnew");
  ASSERT_EQ(DosQueryPathInfo("C:\\ZOVA\\RO.TXT", FIL_STANDARD, &info, sizeof info), NO_ERROR);
  EXPECT_EQ(info.attrFile & (FILE_READONLY | FILE_HIDDEN), 0u);
  EXPECT_EQ(presenter_.Texts(), std::vector<std::string>{});
}

TEST_F(FilePlacementTest, FailuresAreReportedAndAbortTheRun) {
  struct Case {
    const char* what;
    std::string name;
    uint32_t attributes;
    std::string message;
    int extractError;
  } cases[] = {
      {"a directory entry whose name is a file", "C:\\FILE", 0x10,
       "Could not create directory C:\\FILE.", 0},
      {"a parent that is a file", "C:\\FILE\\SUB\\X", 0x20,
       "Error while creating directory \"C:\\FILE\\SUB\".", 7},
      {"a name longer than 1023 characters", "C:\\" + std::string(1100, 'n'), 0x20,
       "File name too long (more than 1023 characters): \"C:\\" + std::string(197, 'n') + "...\"",
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("C:\\FILE", "x");
    ExtractError = 0;
    InstallState = RunState::Running;
    AbortReason = 0;
    size_t shown = presenter_.Texts().size();
    EXPECT_LT(OpenTargetFile(c.name.c_str(), c.attributes, kTime), 0);
    ASSERT_GT(presenter_.Texts().size(), shown);
    EXPECT_EQ(presenter_.Texts()[shown], c.message);
    EXPECT_EQ(ExtractError, c.extractError);
    EXPECT_EQ(InstallState, RunState::Aborted);
    EXPECT_EQ(AbortReason, 1);
  }
  ExtractError = 7;  // a stopped extraction places nothing
  EXPECT_LT(Place("C:\\LATER.TXT"), 0);
  EXPECT_FALSE(Exists("C:\\LATER.TXT"));
}

}  // namespace
