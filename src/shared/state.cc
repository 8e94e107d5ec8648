#include "shared/state.h"

#include <cstring>

int InstallState = 0;
int AbortReason = 0;
int ExtractError = 0;
int32_t FilesDone = 0;
int32_t FilesTotal = 0;
int SingleFileMode = 0;
int WizardPage = 0;
HWND CurrentPageWindow = 0;
ULONG DriveTable[26] = {};
int FtpAvailable = 0;
FtpGetFn FtpGetEntry = nullptr;

void ResetSharedState() {
  InstallState = 0;
  AbortReason = 0;
  ExtractError = 0;
  FilesDone = 0;
  FilesTotal = 0;
  SingleFileMode = 0;
  WizardPage = 0;
  CurrentPageWindow = 0;
  std::memset(DriveTable, 0, sizeof DriveTable);
  FtpAvailable = 0;
  FtpGetEntry = nullptr;
}
