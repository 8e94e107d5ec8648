// Whole wizard runs with the installation on its own thread: the progress
// display, the end of a completed run, Exit during the run and the rollback
// question, the restart on Finish.
#include <string>

#include "support/test_presenter.h"
#include "engine/install_log.h"
#include "os2/devices.h"
#include "os2/pm/model.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"
#include "wizard_fixture.h"

namespace {

// Presenter script shared by the run tests. Each line names a dialog by id and the actions taken
// on it, walking dialogs 330, 331, 336 and 339 and checking control 361 on 331. Tests append their
// own lines for 340 and 341, then a final "message *: ok" that acknowledges any other box.
constexpr const char* kExpress =
    "dialog 330: click 371\ndialog 331: check 361; click 371\ndialog 336: click 371\n"
    "dialog 339: click 371\n";

// Counts matches, overlapping ones included, because each search resumes one character past the
// previous hit: Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using InstallRunTest = WizardTest;

TEST_F(InstallRunTest, ExpressRunCompletesAndFinishRestarts) {
  // Dialog 340 is only waited on while the installation thread works. On 341, control 362 is
  // checked before the click; that is the ending that requests a restart.
  WizardRun run = RunWizard(std::string(kExpress) +
                            "dialog 340: wait\ndialog 341: check 362; click 371\nmessage *: ok\n");
  EXPECT_EQ(run.result, 1u);
  EXPECT_EQ(run.pages, (std::vector<ULONG>{330, 331, 336, 339, 340, 341}));
  EXPECT_EQ(InstallState, RunState::Completed);
  EXPECT_EQ(Read("C:\\ZOVA\\vxoption.exe"), std::string(2000, 'x'));
  EXPECT_EQ(Read("C:\\OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD"), "driver");
  const std::string log = LogText();
  EXPECT_NE(log.find("<FileInst>,C:\\ZOVA\\vxoption.exe\r\n"), std::string::npos) << log;
  // Desktop objects before CONFIG.SYS, and one <End> written by the last page.
  EXPECT_LT(log.find("<WPSFolderAdd>"), log.find("<CFAddLine>")) << log;
  // The last seven characters are exactly "<End>\r\n", so nothing is written after the end record.
  EXPECT_EQ(log.substr(log.size() - 7), "<End>\r\n");
  EXPECT_EQ(Count(log, "<End>"), 1u);
  EXPECT_NE(Read("C:\\CONFIG.SYS").find("DEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n"), std::string::npos);
  EXPECT_TRUE(Exists("C:\\CONFIG.QRX"));
  // The transcript draws the progress slider as forty cells; a full bar means it reached its end.
  EXPECT_NE(run.transcript.find("[########################################] 100%"), std::string::npos)
      << run.transcript;
  EXPECT_EQ(RestartRequests(), 1);
  EXPECT_EQ(OpenDeviceCount(), 0);
}

TEST_F(InstallRunTest, FinishWithoutRebootNowDoesNotRestart) {
  // These are three endings of the last page that must not restart: clicking without checking 362,
  // checking 368 instead, and closing the window.
  for (const char* last : {"dialog 341: click 371\n", "dialog 341: check 368; click 371\n",
                           "dialog 341: close\n"}) {
    // SetUp and TearDown are called by hand so each ending starts from fresh fixture state; the
    // fixture's own calls still wrap the whole test.
    SetUp();
    WizardRun run = RunWizard(std::string(kExpress) + "dialog 340: wait\n" + last + "message *: ok\n");
    EXPECT_EQ(run.result, 1u) << last;
    EXPECT_EQ(RestartRequests(), 0) << last;
    TearDown();
  }
}

TEST_F(InstallRunTest, ExitDuringTheRunAsksAboutRollback) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    SetUp();
    // The 340 line clicks 258 before waiting, so the page hears Exit while files are still being
    // placed. The rollback question is matched by its own pattern ahead of the catch-all ok.
    WizardRun run = RunWizard(std::string(kExpress) + "dialog 340: click 258; wait\n" +
                              "dialog 341: click 371\n" +
                              (yes ? "message \"Do you wish*\": yes\n" : "message \"Do you wish*\": no\n") +
                              "message *: ok\n");
    // An aborted run still ends the wizard normally, with result 1 and dialog 341 shown last.
    EXPECT_EQ(run.result, 1u);
    EXPECT_EQ(run.pages.back(), 341u);
    EXPECT_EQ(InstallState, RunState::Aborted);
    EXPECT_NE(run.transcript.find("User aborted installation!"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("Do you wish to delete the files that were already copied?"),
              std::string::npos);
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "<End>"), 1u) << log;
    // The run stops at the next file it reaches once the page has heard the
    // Exit: after the first or (when its progress came first) second file.
    const size_t placed = Count(log, "<FileInst>");
    EXPECT_TRUE(placed == 1 || placed == 2) << log;
    EXPECT_EQ(log.find("<CFAddLine>"), std::string::npos) << "no CONFIG.SYS edit after an abort";
    if (yes) {
      // On Yes, the removal record comes directly before the single end record, and the placed
      // files are gone.
      EXPECT_NE(log.find("<Removed>\r\n<End>\r\n"), std::string::npos) << log;
      EXPECT_FALSE(Exists("C:\\ZOVA\\disk\\setup.cmd"));
      EXPECT_FALSE(Exists("C:\\ZOVA\\vxoption.exe"));
      // The slider goes back to its start once the files are gone.
      EXPECT_EQ(run.transcript.rfind("[........................................] 0%") >
                    run.transcript.rfind("Do you wish"),
                true)
          << run.transcript;
    } else {
      // On No, the copied files stay, and the log closes with <End> but records no removal.
      EXPECT_EQ(log.find("<Removed>"), std::string::npos);
      EXPECT_EQ(log.substr(log.size() - 7), "<End>\r\n");
      EXPECT_TRUE(Exists("C:\\ZOVA\\disk\\setup.cmd"));
    }
    TearDown();
  }
}

TEST_F(InstallRunTest, ExitBeforeTheRunEndsWithoutALog) {
  // These are two ways out before the install page: Exit on the first dialog, and Exit on 337,
  // reached through 363 on 336. Neither creates the log or moves InstallState.
  for (const char* script : {"dialog 330: click 258\nmessage *: ok\n",
                             "dialog 330: click 371\ndialog 331: check 361; click 371\n"
                             "dialog 336: click 363; click 371\ndialog 337: click 258\nmessage *: ok\n"}) {
    SetUp();
    WizardRun run = RunWizard(script);
    EXPECT_EQ(run.result, 1u);
    EXPECT_FALSE(Exists("C:\\OS2\\INSTALL\\QXINST.LOG"));
    EXPECT_EQ(InstallState, RunState::NotStarted);
    TearDown();
  }
}

// The arm follows FilesDone of FilesTotal over the slider's range.
class ProgressTest : public WindowTest {};

TEST_F(ProgressTest, ArmPositionsAndSingleFileFetches) {
  HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 340, nullptr);
  HWND slider = WinWindowFromID(page, kProgressSlider);
  // The slider is sized to 200 pels plus the arm width, which leaves a 200-pel range for the arm.
  WinSetWindowPos(slider, 0, 0, 0, 200 + kSliderArmWidth, 18, SWP_SIZE);
  ResetWizard();
  FilesTotal = 4;
  // Each finished file of 4 moves the arm 50 pels, one below the multiple: 0 done gives -1, 2
  // gives 99 and 4 gives 199.
  for (int done = 0; done <= 4; ++done) {
    FilesDone = done;
    OnProgress(page);
    EXPECT_EQ(Info(slider).armPosition, done * 50 - 1) << done;
  }
  EXPECT_EQ(SliderLength, 200);
  SingleFileMode = 1;
  FilesDone = 1;
  OnProgress(page);
  EXPECT_EQ(Info(slider).armPosition, 199) << "a single-file fetch leaves the slider alone";
  SingleFileMode = 0;
  // With FilesTotal 0 the arm returns to -1, the same place as no files done.
  FilesTotal = 0;
  OnProgress(page);
  EXPECT_EQ(Info(slider).armPosition, -1);

  // A page without the slider asks again with the next message.
  ResetWizard();
  HWND other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 339, nullptr);
  OnProgress(other);
  EXPECT_EQ(SliderLength, 0);
}

}  // namespace
