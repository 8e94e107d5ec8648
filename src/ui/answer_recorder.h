// Record mode (--record FILE): what a person answers, in whichever
// presenter, kept as an answer file that replays the same installation.
//
// The recorder listens to the window model's input calls (SetInputObserver),
// so a presenter that gives input the way model.h describes is recorded
// without doing anything. A presenter that settles something another way
// may call Note itself.
#pragma once
#include <mutex>
#include <string>

#include "os2/pm/model.h"
#include "ui/answers.h"

class AnswerRecorder {
 public:
  explicit AnswerRecorder(std::string path) : path_(std::move(path)) {}
  // One input call, before it is carried out.
  void Input(InputKind kind, HWND window, const char* text, LONG index);
  // An answer settled by other means ("type", "custom").
  void Note(const std::string& key, const std::string& value);
  // The answers so far as a file; written whole (temporary file, then
  // renamed) after every answer, so a run that ends anywhere leaves a
  // complete file of what was answered up to there.
  bool Save(std::string* error);
  Answers Recorded();

 private:
  void Click(HWND control);
  std::mutex lock_;
  std::string path_;
  Answers answers_;
};

// The recorder of this run, or null when --record was not given.
AnswerRecorder* ActiveRecorder();
void StartRecording(const std::string& path);
