// A temporary OS/2 machine (drives C: and D:, boot drive C:) for the engine
// tests, a presenter that answers every box and records its text, and a
// stand-in page window that records the worker messages.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "os2/pm/presenter.h"
#include "os2/types.h"
#include "support/os2_files.h"

// Answers boxes on whichever thread shows them. Question boxes (Yes/No/All/
// Cancel) take their answers from `questionAnswers` (Yes when empty); Yes/No
// message boxes answer `yesNoAnswer`; the rest OK.
class AnsweringPresenter : public Presenter {
 public:
  bool Idle(HWND active) override;

  std::vector<std::string> Texts();       // every box, in order
  std::vector<std::string> Questions();   // question boxes only
  void AnswerQuestions(std::vector<int> answers);  // kAnswerYes ...
  void AnswerYesNo(bool yes);

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::vector<std::string> questions_;
  std::deque<int> questionAnswers_;
  bool yes_ = true;
};

// The page window of the wizard, as far as the engine talks to it.
struct StandInPage {
  HWND window = 0;
  std::mutex mutex;
  std::vector<ULONG> messages;       // UM_PROGRESS / UM_INSTALLDONE in order
  std::vector<int> filesDoneSeen;    // FilesDone at each UM_PROGRESS
  std::string hint;                  // text of control 358
  // Runs on the page's thread while the sender waits, like the wizard.
  std::function<void(ULONG message)> onMessage;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Host(const std::string& os2Path) { return testfiles::Host(os2Path); }
  void Write(const std::string& os2Path, const std::string& bytes) {
    testfiles::Write(os2Path, bytes);
  }
  std::string Read(const std::string& os2Path) { return testfiles::Read(os2Path); }
  bool Exists(const std::string& os2Path) { return testfiles::Exists(os2Path); }
  // Sets the last-write (and creation) time of an existing file from a DOS time.
  void SetDosTime(const std::string& os2Path, uint32_t dosTime);
  uint32_t DosTimeOf(const std::string& os2Path);
  std::string LogText() { return Read("C:\\OS2\\INSTALL\\QXINST.LOG"); }
  // Makes the stand-in page and points CurrentPageWindow at it.
  void MakePage();
  // Writes a command processor script that records its arguments and cwd.
  std::string MakeRecordingProcessor();
  std::string ProcessorRecord();

  std::filesystem::path root_;
  AnsweringPresenter presenter_;
  StandInPage pageStorage_;

 public:
  static StandInPage* page_;  // the page of the running test, for its procedure
};
