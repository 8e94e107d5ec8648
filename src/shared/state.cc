/*
 * Defines the shared globals with the values of a fresh process; ResetSharedState writes those
 * same values back, so each new global needs its start value in both places.
 */
#include "shared/state.h"

#include <cstring>

RunState InstallState = RunState::NotStarted;
int AbortReason = 0;
int ExtractError = 0;
int32_t FilesDone = 0;
int32_t FilesTotal = 0;
int SingleFileMode = 0;
PageId WizardPage = PageId::Welcome;
HWND CurrentPageWindow = 0;
ULONG DriveTable[26] = {};
int FtpAvailable = 0;
FtpGetFn FtpGetEntry = nullptr;

void ResetSharedState() {
  InstallState = RunState::NotStarted;
  AbortReason = 0;
  ExtractError = 0;
  FilesDone = 0;
  FilesTotal = 0;
  SingleFileMode = 0;
  WizardPage = PageId::Welcome;
  CurrentPageWindow = 0;
  std::memset(DriveTable, 0, sizeof DriveTable);
  FtpAvailable = 0;
  FtpGetEntry = nullptr;
}
