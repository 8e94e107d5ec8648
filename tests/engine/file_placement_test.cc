#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/file_placement.h"
#include "engine/install_log.h"
#include "engine/install_run.h"
#include "ace/extract.h"
#include "engine_fixture.h"
#include "os2/beneath.h"
#include "os2/files.h"
#include "os2/machine.h"
#include "os2/pathinfo.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "wizard/prompts.h"

namespace {

// DOS time fields: year since 1980 from bit 25, month at bit 21, day at 16, hour at 11, minute at
// 5, and seconds divided by two in the low five bits.
constexpr uint32_t kTime = (44u << 25) | (5u << 21) | (1u << 16) | (12u << 11) | (30u << 5);  // 2024-05-01 12:30:00
// The low field counts two-second steps, so adding 1 gives the next representable time, the
// smallest step that counts as newer.
constexpr uint32_t kTwoSecondsLater = kTime + 1;

class FilePlacementTest : public EngineTest {
 protected:
  // Places one entry and writes `bytes` into it when it gets a descriptor.
  int Place(const std::string& name, const std::string& bytes = "new", uint32_t attributes = 0x20) {
    int fd = OpenTargetFile(name.c_str(), attributes, kTime);
    // A negative result means either a directory entry or a refusal; only a real descriptor is
    // written and closed, and the raw result goes back to the test.
    if (fd >= 0) {
      EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      close(fd);
    }
    return fd;
  }
  std::string Body() {
    std::string log = LogText();
    // Skips the section header, since 9 is the length of "<Start>\r\n", so only this section's
    // records are compared.
    return log.substr(log.find("<Start>\r\n") + 9);
  }
};

TEST_F(FilePlacementTest, DirectoriesAndFilesAreCreatedAndRecorded) {
  // C:\OS2\DRIVERS already exists through this file, so only NEW below it should get a <NewDir>
  // record.
  Write("C:\\OS2\\DRIVERS\\OLD", "");
  ASSERT_EQ(OpenLog(), 0);
  EXPECT_GE(Place("OS2\\DRIVERS\\NEW\\A.BPD"), 0);
  EXPECT_GE(Place("D:\\PRODUCT\\DISK\\X"), 0);
  EXPECT_GE(Place("TOP.TXT"), 0);
  // A directory entry never yields a descriptor; for a folder that is already there nothing is
  // logged or shown.
  EXPECT_LT(Place("D:\\PRODUCT", "", 0x10), 0);       // existing directory: silent
  EXPECT_LT(Place("D:\\PRODUCT\\EMPTY", "", 0x10), 0);  // new directory entry
  // In single-file mode the file is still placed, yet the expected log below holds no record for
  // readme.txt.
  SingleFileMode = 1;
  EXPECT_GE(Place("readme.txt"), 0);
  SingleFileMode = 0;
  EXPECT_EQ(Body(),
            "<NewDir>,C:\\OS2\\DRIVERS\\NEW\r\n<FileInst>,C:\\OS2\\DRIVERS\\NEW\\A.BPD\r\n"
            "<NewDir>,D:\\PRODUCT\r\n<NewDir>,D:\\PRODUCT\\DISK\r\n<FileInst>,D:\\PRODUCT\\DISK\\X\r\n"
            "<FileInst>,C:\\TOP.TXT\r\n<NewDir>,D:\\PRODUCT\\EMPTY\r\n");
  EXPECT_EQ(Read("C:\\OS2\\DRIVERS\\NEW\\A.BPD"), "new");
  // Successful placement shows no box and leaves InstallState untouched.
  EXPECT_TRUE(presenter_.Texts().empty());
  EXPECT_EQ(InstallState, RunState::NotStarted);
}

TEST_F(FilePlacementTest, NewerFilesAreAskedAbout) {
  // One hour older is kTime minus 1 << 11, the hour field's lowest bit. Cancel sets ExtractError
  // to 255 and the state value 2; All replaces this file and sets OverwriteNewerAll so later files
  // go unasked.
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
    // Each case starts from a reset engine and a removed log, so Body shows only this case's
    // record.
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
    // Exactly one new question per queued answer shows that equal and older times ask nothing.
    EXPECT_EQ(presenter_.Questions().size() - asked, c.answers.size());
    EXPECT_EQ(Read("C:\\ZOVA\\A.DLL"), c.replaced ? "new" : "old");
    // Answering No keeps the old file and writes no record, so a rollback cannot delete a file
    // that was never replaced.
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
  // The same drive is reached both by relative names and with the drive letter; only the first
  // file asks, because All is remembered.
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
  // The file is made read-only and hidden, and a plain DosDelete is seen to fail before placement
  // tries.
  ASSERT_NE(DosDelete("C:\\ZOVA\\RO.TXT"), NO_ERROR);  // really protected

  Write("C:\\ZOVA\\QRXPMI.DLL", "old");
  SetDosTime("C:\\ZOVA\\QRXPMI.DLL", kTime);
  Machine machine = CurrentMachine();
  // Listing the DLL as a loaded module makes the machine refuse its deletion, as for a module in
  // use.
  machine.loadedModules = {"C:\\ZOVA\\QRXPMI.DLL"};
  UseMachine(machine);
  ASSERT_NE(DosDelete("C:\\ZOVA\\QRXPMI.DLL"), NO_ERROR);  // in use

  EXPECT_GE(Place("ZOVA\\RO.TXT"), 0);
  EXPECT_GE(Place("ZOVA\\QRXPMI.DLL"), 0);
  EXPECT_EQ(Read("C:\\ZOVA\\RO.TXT") + Read("C:\\ZOVA\\QRXPMI.DLL"), "newnew");
  ASSERT_EQ(DosQueryPathInfo("C:\\ZOVA\\RO.TXT", FIL_STANDARD, &info, sizeof info), NO_ERROR);
  // The replacement takes the entry's attribute 0x20, so the read-only and hidden bits are gone.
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
    // C:\FILE is a plain file, so creating it as a directory or walking through it must fail.
    Write("C:\\FILE", "x");
    ExtractError = 0;
    // Starting from Running shows that every failure moves the run to Aborted with AbortReason 1.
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

// A record the log refuses leaves a file the rollback could never find: the
// entry fails and no file stays.
TEST_F(FilePlacementTest, AFileTheLogRefusesIsRemovedAndReported) {
  // The name carries a line break and a forged record; the log refuses it, so the created file is
  // deleted again and no record is left.
  const std::string name = "C:\\A\r\n<FileInst>,C:\\CONFIG.SYS";
  ASSERT_EQ(OpenLog(), 0);
  InstallState = RunState::Running;
  EXPECT_LT(Place(name), 0);
  EXPECT_FALSE(Exists(name.c_str()));
  EXPECT_EQ(presenter_.Texts(),
            std::vector<std::string>{"Could not create destination file \"" + name + "\"."});
  EXPECT_EQ(InstallState, RunState::Aborted);
  EXPECT_EQ(Body(), "");
}

// A local process swaps the target folder for a link to a folder outside the
// drive, over and over, while entries are placed, stamped and replaced in it.
// Whatever moment the swap hits, nothing outside may be created, written,
// stamped or deleted. Run with openat2 and with the component walk that
// kernels without it get.
class FolderSwapTest : public FilePlacementTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    // Restores the default lookup so later tests use openat2 where the kernel has it.
    ForceNoOpenat2(false);
    FilePlacementTest::TearDown();
  }
};

TEST_P(FolderSwapTest, NothingIsEverWrittenOutsideTheDrive) {
  // true forces the component walk and false keeps openat2; the suite runs both.
  ForceNoOpenat2(GetParam());
  const std::filesystem::path outside = root_ / "outside";
  std::filesystem::create_directories(outside);
  const std::string victim = (outside / "KEEP.TXT").string();
  testfiles::WriteHost(victim, "outside");
  struct stat before {};
  ASSERT_EQ(::stat(victim.c_str(), &before), 0);

  Write("C:\\ZOVA\\SUB\\KEEP.TXT", "inside");
  const std::string sub = Host("C:\\ZOVA\\SUB");
  // The link sits beside the real folder, and exchanging the two names makes C:\ZOVA\SUB lead
  // outside at random moments.
  const std::string link = sub + ".link";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);

  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread attacker([&] {
    // Each exchange flips the folder's name between the real folder and the link.
    while (!stop.load()) {
      // RENAME_EXCHANGE swaps both names atomically, so the path always names either the folder or
      // the link.
      if (::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  // Keeps the newer-file question from halting the loop, since the same names come back every 50
  // rounds.
  OverwriteNewerAll = 1;
  constexpr int kRounds = 3000;
  for (int i = 0; i < kRounds; ++i) {
    ExtractError = 0;
    InstallState = RunState::Running;
    AbortReason = 0;
    // With only 50 names most rounds replace a file placed earlier, so the replace path is hit as
    // well as creation.
    const std::string name = "C:\\ZOVA\\SUB\\F" + std::to_string(i % 50) + ".TXT";
    int fd = OpenTargetFile(name.c_str(), 0x20, kTime);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "x", 1), 1);
      close(fd);
      // Stamping goes by name again after the descriptor is closed, a second moment at which the
      // swap can strike.
      StampOs2File(name.c_str(), kTime);
    }
    ExtractError = 0;
    fd = OpenTargetFile("C:\\ZOVA\\SUB\\KEEP.TXT", 0x20, kTime);  // replaces the old one
    if (fd >= 0) close(fd);
    ExtractError = 0;
    // Seven directory names cover folder creation through the swapped path.
    OpenTargetFile(("C:\\ZOVA\\SUB\\DIR" + std::to_string(i % 7)).c_str(), 0x10, kTime);
  }
  stop = true;
  attacker.join();
  OverwriteNewerAll = 0;
  // More swaps than rounds shows the exchanges really overlapped the placements.
  EXPECT_GT(swaps.load(), kRounds);

  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(outside))
    found.push_back(e.path().filename().string());
  // Only the original file may exist outside: no F*.TXT, no replaced KEEP.TXT and no DIR* folder.
  EXPECT_EQ(found, std::vector<std::string>{"KEEP.TXT"});
  EXPECT_EQ(testfiles::ReadHost(victim), "outside");
  struct stat after {};
  ASSERT_EQ(::stat(victim.c_str(), &after), 0);
  // Unchanged times and mode show the outside file was neither stamped nor given new attributes.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mode, before.st_mode);
  char value[8];
  // getxattr must fail, meaning the outside file gained no user.os2.attr value.
  EXPECT_LT(::getxattr(victim.c_str(), "user.os2.attr", value, sizeof value), 0);
}

// The name helper labels the false run Openat2 and the true run ComponentWalk.
INSTANTIATE_TEST_SUITE_P(Lookup, FolderSwapTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

}  // namespace
