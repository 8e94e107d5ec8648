// Access to the packages of the payload.
#pragma once
#include <cstdint>

extern int32_t ArchiveStart;
extern int32_t ArchiveLength;

// Positions the PayloadStream on package n's archive and sets ArchiveStart,
// ArchiveLength, FilesTotal and FilesDone. A missing marker ends the process
// with exit code 2.
int LocatePackageArchive(int n);

// Fetches one file of package 0 into the boot drive's root (which is left as
// the current directory). Returns 0.
int ExtractSingleFile(const char* name);

// Makes the boot drive's root the current directory.
unsigned long ChangeToBootRoot();
