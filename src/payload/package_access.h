// Access to the packages of the payload.
#pragma once
#include <cstdint>

#include "ace/extract.h"

extern int32_t ArchiveStart;
extern int32_t ArchiveLength;

// Positions the PayloadStream on package n's archive and sets ArchiveStart,
// ArchiveLength, FilesTotal and FilesDone. A missing marker ends the process
// with exit code 2.
int LocatePackageArchive(int n);

// Creates an entry's destination for the installer: a descriptor open for
// writing, or negative when the entry is not written. It may set ExtractError.
using TargetOpener = int (*)(const char* outputPath, uint32_t attributes, uint32_t dosTime);

// The installer's extraction of the located package (ArchiveStart and
// ArchiveLength of the PayloadStream): "USERDIR" stands for %USERPATH%, every
// entry counts in FilesDone with a UM_PROGRESS to the page shown, the walk
// stops once InstallState is 2, failures are shown with AbortWithError, and
// ExtractError holds the status afterwards.
ExtractionResult ExtractLocatedPackage(const char* name, TargetOpener open);

// Decodes the located package in memory, writing nothing and showing
// nothing: true when every entry's CRC matches, the archive ends cleanly and
// it holds the FilesTotal entries its record announces.
bool VerifyLocatedPackage();

// Makes the boot drive's root the current directory.
unsigned long ChangeToBootRoot();
