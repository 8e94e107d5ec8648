/*
 * Test fixture for the install engine. SetUp builds a throwaway machine with drives C and D under
 * /tmp, resets the window system and installer state, installs an AnsweringPresenter and sets the
 * product name and path variables the tests expect. TearDown resets the engine, queues and
 * windows, then deletes the tree. The presenter answers dialogs automatically and records their
 * texts, and MakePage creates a page window whose procedure logs progress messages into page_. The
 * remaining helpers pack DOS dates and make a shell script that records its arguments.
 */
#include "engine_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ace/extract.h"
#include "engine/install_run.h"
#include "os2/files.h"
#include "os2/machine.h"
#include "os2/pathinfo.h"
#include "os2/pm/model.h"
#include "os2/queues.h"
#include "os2/window.h"
#include "payload/install_script.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "shared/fixed_paths.h"
#include "support/control_text.h"
#include "support/installer_state.h"
#include "wizard/prompts.h"

// Static because PageProc, a plain window procedure, has no test object to reach. It is set in
// SetUp and cleared in TearDown.
StandInPage* EngineTest::page_ = nullptr;

namespace {

constexpr ULONG kQuestionText = 270;
// An answer value is used directly as an index here, so answers are positions in this array.
constexpr ULONG kQuestionButtons[] = {265, 268, 266, 267};  // Yes, All, No, Cancel

// Only the two engine messages are recorded. The others go to the default procedure.
MRESULT PageProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  StandInPage* page = EngineTest::page_;
  if (page && (message == UM_PROGRESS || message == UM_INSTALLDONE)) {
    {
      // Records, under the lock, the message, FilesDone as it was at each progress message, and
      // the text of the static control 358 that MakePage creates.
      std::lock_guard<std::mutex> hold(page->mutex);
      page->messages.push_back(message);
      if (message == UM_PROGRESS) page->filesDoneSeen.push_back(FilesDone);
      page->hint = ControlText(window, 358);
    }
    // The callback is called after the lock is released, so it may lock the page mutex itself.
    if (page->onMessage) page->onMessage(message);
    return 0;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

}  // namespace

bool AnsweringPresenter::Idle(HWND active) {
  ULONG button = MBID_OK;
  std::lock_guard<std::mutex> hold(mutex_);
  // A window with the Yes button 265 is taken as a question. Its text is recorded, and the next
  // queued answer is used, or Yes when the queue is empty.
  if (WinWindowFromID(active, kQuestionButtons[0])) {
    std::string text = ControlText(active, kQuestionText);
    texts_.push_back(text);
    questions_.push_back(text);
    int answer = kAnswerYes;
    if (!questionAnswers_.empty()) {
      answer = questionAnswers_.front();
      questionAnswers_.pop_front();
    }
    button = kQuestionButtons[answer];
  } else if (WinWindowFromID(active, kMessageBoxTextId)) {
    texts_.push_back(ControlText(active, kMessageBoxTextId));
    if (WinWindowFromID(active, MBID_YES)) button = yes_ ? MBID_YES : MBID_NO;
  } else {
    // False tells the caller that the active window was not a dialog this presenter answers.
    return false;
  }
  // The answer is posted as a push-button WM_COMMAND, as a click on that button would send.
  WinPostMsg(active, WM_COMMAND, MPFROM2SHORT(static_cast<USHORT>(button), 0),
             MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
  return true;
}

std::vector<std::string> AnsweringPresenter::Texts() {
  std::lock_guard<std::mutex> hold(mutex_);
  return texts_;
}
std::vector<std::string> AnsweringPresenter::Questions() {
  std::lock_guard<std::mutex> hold(mutex_);
  return questions_;
}
void AnsweringPresenter::AnswerQuestions(std::vector<int> answers) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Replaces any remaining queued answers. Each question takes the one at the front.
  questionAnswers_.assign(answers.begin(), answers.end());
}
void AnsweringPresenter::AnswerYesNo(bool yes) {
  std::lock_guard<std::mutex> hold(mutex_);
  yes_ = yes;
}

void EngineTest::SetUp() {
  char pattern[] = "/tmp/quivox-engine-XXXXXX";
  // mkdtemp fills in the XXXXXX of `pattern` in place, which is why a writable array is used.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  // Creates C:\OS2\INSTALL in advance, so that tests can write the install log without first
  // making the folder.
  std::filesystem::create_directories(root_ / "c" / "OS2" / "INSTALL");
  std::filesystem::create_directories(root_ / "d");
  Machine machine;
  machine.drives['C'] = (root_ / "c").string();
  machine.drives['D'] = (root_ / "d").string();
  machine.bootDrive = 'C';
  UseMachine(machine);

  ResetWindowSystem();
  SetPresenter(&presenter_);
  ResetInstallerState();
  SetVariable("%INSTALLPATH%", "C:\\");
  SetVariable("%BOOTDRIVE%", "C");
  SetVariable("%USERPATH%", "C:\\ZOVA");
  InstallScript.ProductName = "Kelvaro ZOVA Graphics";
  InstallScript.ProductVersion = "2.1";
  InstallScript.WindowTitle = "Installing Kelvaro ZOVA Graphics";
  InstallScript.FieldCount = 16;
  page_ = &pageStorage_;
}

void EngineTest::TearDown() {
  ResetEngine();
  ResetQueues();
  ResetWindowSystem();
  page_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void EngineTest::SetDosTime(const std::string& os2Path, uint32_t dosTime) {
  FILESTATUS3 info{};
  ASSERT_EQ(DosQueryPathInfo(os2Path.c_str(), FIL_STANDARD, &info, sizeof info), NO_ERROR);
  // The high 16 bits hold the date and the low 16 bits the time. For example, 0x12345678 sets the
  // date word 0x1234 and the time word 0x5678. The creation stamp gets the same values.
  info.fdateLastWrite = FdateFromUshort(static_cast<USHORT>(dosTime >> 16));
  info.ftimeLastWrite = FtimeFromUshort(static_cast<USHORT>(dosTime));
  info.fdateCreation = info.fdateLastWrite;
  info.ftimeCreation = info.ftimeLastWrite;
  ASSERT_EQ(DosSetPathInfo(os2Path.c_str(), FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
}

uint32_t EngineTest::DosTimeOf(const std::string& os2Path) {
  FILESTATUS3 info{};
  EXPECT_EQ(DosQueryPathInfo(os2Path.c_str(), FIL_STANDARD, &info, sizeof info), NO_ERROR);
  // Packs the two words back in the same layout that SetDosTime reads.
  return static_cast<uint32_t>(UshortFromFdate(info.fdateLastWrite)) << 16 |
         UshortFromFtime(info.ftimeLastWrite);
}

void EngineTest::MakePage() {
  HAB anchor = WinInitialize(0);
  WinCreateMsgQueue(anchor, 0);
  WinRegisterClass(anchor, "StandInPage", PageProc, 0, 0);
  // The page gets id 340, and its static child gets id 358, the control whose text PageProc
  // records as the hint.
  HWND page = WinCreateWindow(HWND_DESKTOP, "StandInPage", "page", 0, 0, 0, 200, 100, 0, 0, 340,
                              nullptr, nullptr);
  WinCreateWindow(page, WC_STATIC, "", 0, 0, 0, 100, 10, page, 0, 358, nullptr, nullptr);
  pageStorage_.window = page;
  CurrentPageWindow = page;
}

std::string EngineTest::MakeRecordingProcessor() {
  std::string script = (root_ / "cmd.sh").string();
  // The script writes the argument count, each argument in brackets and the working directory to a
  // .tmp file, then moves it into place. A reader therefore sees either no record or a complete
  // one.
  std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; "
                           "pwd; } > '"
                        << (root_ / "cmd.record").string() << ".tmp'\nmv '"
                        << (root_ / "cmd.record").string() << ".tmp' '"
                        << (root_ / "cmd.record").string() << "'\n";
  chmod(script.c_str(), 0755);
  return script;
}

std::string EngineTest::ProcessorRecord() {
  // Gives an empty string when no run has written the record yet.
  std::ifstream in(root_ / "cmd.record");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
