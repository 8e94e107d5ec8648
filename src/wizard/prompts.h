// Questions asked while files are extracted.
#pragma once

// Answer codes of AskOverwrite.
constexpr int kAnswerYes = 0;
constexpr int kAnswerAll = 1;
constexpr int kAnswerNo = 2;
constexpr int kAnswerCancel = 3;

// printf-style question (below 1024 bytes) in the modal Yes/No/All/Cancel
// box 269; returns the answer code.
int AskOverwrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
