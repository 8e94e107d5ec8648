// Directory searches: DosFindFirst, DosFindNext, DosFindClose.
//
// A search lists the entries of one folder whose names match the pattern's
// last component ('*' any run, '?' one character, no regard to case; "*.*"
// is everything). A folder other than a drive root also reports "." and
// "..", first, as OS/2 does; the other names follow sorted without regard to
// case, the order an HPFS volume gives. Entries whose names or links the
// layer cannot carry (a link that leads out of the drive) are not reported.
#pragma once
#include "os2/pathinfo.h"
#include "os2/types.h"

using HDIR = ULONG;
constexpr HDIR HDIR_SYSTEM = 1;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;

// Attribute bits: the low ones (FILE_HIDDEN, FILE_SYSTEM, FILE_DIRECTORY)
// say what an entry may have besides the normal files; the MUST_HAVE_ ones
// what it must have.
constexpr ULONG MUST_HAVE_READONLY = 0x0100;
constexpr ULONG MUST_HAVE_HIDDEN = 0x0200;
constexpr ULONG MUST_HAVE_SYSTEM = 0x0400;
constexpr ULONG MUST_HAVE_DIRECTORY = 0x1000;
constexpr ULONG MUST_HAVE_ARCHIVED = 0x2000;

constexpr ULONG CCHMAXPATHCOMP = 256;

struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;  // 0 in the last entry of a buffer
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  char achName[CCHMAXPATHCOMP];
};

// *count: entries wanted in, entries stored out (as many as the buffer
// holds). Level FIL_STANDARD only. ERROR_NO_MORE_FILES when nothing (more)
// matches, ERROR_PATH_NOT_FOUND for a missing folder, ERROR_INVALID_DRIVE,
// ERROR_BUFFER_OVERFLOW when not even one entry fits. *dir: HDIR_CREATE
// for a new handle (returned there), HDIR_SYSTEM for the shared one. The
// handle stays open after ERROR_NO_MORE_FILES until DosFindClose.
APIRET DosFindFirst(const char* pattern, HDIR* dir, ULONG attribute, void* buffer,
                    ULONG bufferLength, ULONG* count, ULONG level);
APIRET DosFindNext(HDIR dir, void* buffer, ULONG bufferLength, ULONG* count);
APIRET DosFindClose(HDIR dir);

// Searches still open (tests check that every search is closed).
int OpenFindCount();
// Closes every search (tests).
void ResetFindHandles();
