// The destination page's drive list, directory list and destination field.
#pragma once
#include <cstddef>

#include "os2/pm/controls.h"
#include "os2/window.h"

constexpr size_t kBrowsePathSize = 400;  // at most 399 characters
// The directory the list shows. Begins with a drive letter and a colon; a
// root keeps its backslash (D:\), other directories have none (D:\APPS).
// Lives for the whole run: coming back to the page shows it again.
extern char BrowsePath[kBrowsePathSize];

// Drives need this much free space to be offered.
constexpr unsigned long kMinimumDriveMb = 15;

// One entry of the directory list: the container's record and our fields.
struct DirectoryEntry {
  RECORDCORE core;
  HPOINTER icon;  // the folder icon
  char* name;     // the entry's own copy of the directory name
};

// Page set-up: drive list (boot drive selected, which lists its directory),
// the columns, a listing, and the previous installation directory in the
// destination field.
void FillDriveList(HWND page);
// The directory of an earlier installation from the installation log, else
// "C:\ZOVA" on the boot drive. Valid until the next call.
const char* PreviousInstallDirectory();
void SetupDirectoryList(HWND list);
// Lists the subdirectories of BrowsePath; reports an empty result.
void FillDirectoryList(HWND list);
// Reactions of the page: a drive chosen, an entry opened (nullptr: ignored).
void ChooseDrive(HWND page);
void OpenDirectoryEntry(HWND page, const RECORDCORE* record);
// Frees the entries' names and the icon once the list is gone.
void ReleaseDirectoryList();

// Back to a fresh run: BrowsePath "C:\" (tests).
void ResetDirectoryChooser();
