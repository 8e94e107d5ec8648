// Plays an answer file through the real pages: it clicks, checks and types
// through the window model's input calls, exactly where a person would.
#pragma once
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "os2/types.h"
#include "ui/answers.h"

enum class PlayResult {
  Acted,      // the window got its answer
  Waiting,    // nothing to do now (the run, the update check's wait)
  Unsettled,  // the answers lack the key the window needs
  NotMine,    // not a page or question the answers know
};

struct PlayOutcome {
  PlayResult result = PlayResult::NotMine;
  std::string key;    // Unsettled: the key that would settle the window
  std::string said;   // Acted: "licence = accept", as the answers put it
};

class AnswerPlayer {
 public:
  explicit AnswerPlayer(Answers answers) : answers_(std::move(answers)) {}
  // Called from the thread that owns `window`, while it is idle.
  PlayOutcome Act(HWND window);
  const Answers& answers() const { return answers_; }

 private:
  PlayOutcome Page(HWND page, ULONG templateId);
  PlayOutcome MessageBox(HWND box);
  PlayOutcome Question(HWND dialog);

  Answers answers_;
  std::mutex lock_;
  std::set<HWND> acted_;  // each showing of a window is answered once
};

// The rollback question was answered Yes by the answers (read at the end of
// the run to tell a failed run that was cleaned up from one that was not).
bool AnswersRolledBack();
