// Questions asked while files are extracted.
#pragma once
#include <cstddef>

#include "os2/window.h"

// Answer codes of AskOverwrite.
constexpr int kAnswerYes = 0;
constexpr int kAnswerAll = 1;
constexpr int kAnswerNo = 2;
constexpr int kAnswerCancel = 3;

// The question as the box shows it; below 1024 bytes with its terminator.
constexpr size_t kQuestionSize = 1024;
extern char QuestionText[kQuestionSize];

// printf-style question in the modal Yes/No/All/Cancel box 269, shown by the
// calling thread (which needs a message queue; one is made if missing).
// Returns the answer code, or DID_ERROR (65535) when the box cannot be made.
int AskOverwrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same box for a question already formatted (the engine's newer-file
// question asks through this).
int AskOverwriteText(const char* text);

// The box's dialog procedure.
MRESULT QuestionDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
