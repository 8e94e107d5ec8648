// File placement: what happens on disk before an archive entry is written.
#pragma once
#include <cstdint>

// 1 once the user answered All to the newer-file question; holds for the
// rest of the program run.
extern int OverwriteNewerAll;

// The newer-file question, asked on the extracting thread with the text as
// the box shows it. Returns 0 Yes, 1 All, 2 No, 3 Cancel, anything else for
// no answer. The wizard hands its box over at start-up; without one nobody is
// asked and the newer file stays.
using OverwriteQuestion = int (*)(const char* text);
void SetOverwriteQuestion(OverwriteQuestion ask);

// Target names longer than this are refused with a message.
constexpr int kMaxTargetName = 1023;

// The extraction driver's placement (the installer's ExtractionHooks::place): creates the
// entry's directories, asks before replacing a newer file, clears and deletes
// the old file, creates the new one and logs it. Returns a host descriptor
// open for writing, or a negative value when the entry is not to be written.
int OpenTargetFile(const char* name, uint32_t attributes, uint32_t dosTime);
// Creates the missing directories on the path of the name (not the name).
void PrepareTargetDirectory(const char* name);
// 0 when deleted as a file or removed as an empty directory, 1 after
// reporting the failure.
int RemoveTargetFile(const char* name);
