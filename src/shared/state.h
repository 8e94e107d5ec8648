// Program-wide state shared between subsystems. Plain globals without locks:
// the page flow and the synchronous window-message hand-overs keep writers
// and readers apart in time.
#pragma once
#include <cstdint>

#include "os2/modules.h"
#include "os2/types.h"

// Where the installation run stands. The numbers are part of the program's
// contract (the run, the page and the tests all speak of "state 2"), so they
// are fixed here.
enum class RunState : int { NotStarted = 0, Running = 1, Aborted = 2, Completed = 3 };
extern RunState InstallState;
// 0 none, 1 a failure was reported with AbortWithError, 2 overwrite cancelled.
extern int AbortReason;
// Extraction error code; anything but 0 stops the extraction.
extern int ExtractError;
// File entries done in the current package and the package's file count.
extern int32_t FilesDone;
extern int32_t FilesTotal;
// Set while one support file of package 0 is fetched.
extern int SingleFileMode;
// The wizard's pages. The number is the page's dialog less the first page's
// dialog (330), so it is fixed; there is no page 3.
enum class PageId : int {
  Welcome = 0,
  Licence = 1,
  UpdateQuestion = 2,
  NewerVersion = 4,
  DownloadSite = 5,
  InstallType = 6,
  Destination = 7,
  DriverOptions = 8,
  Ready = 9,
  Installing = 10,
  Finished = 11,
};
constexpr int PageNumber(PageId page) { return static_cast<int>(page); }
// Wizard page to show and the window of the page shown.
extern PageId WizardPage;
extern HWND CurrentPageWindow;
// Drive numbers (1 = A:) parallel to the destination page's drive list.
extern ULONG DriveTable[26];
// 1 when FTPAPI and its ftpget entry were found at start-up.
extern int FtpAvailable;
extern FtpGetFn FtpGetEntry;

// Private window messages that workers send to the page shown.
constexpr ULONG WM_USER = 0x1000;
constexpr ULONG UM_PROGRESS = WM_USER;
constexpr ULONG UM_INSTALLDONE = WM_USER + 1;
constexpr ULONG UM_VIEWERCLOSED = WM_USER + 2;
// The update check's outcome: mp1 is 1 when a newer version was found.
constexpr ULONG UM_UPDATECHECKED = WM_USER + 3;

// Back to the state of a fresh process (tests).
void ResetSharedState();
