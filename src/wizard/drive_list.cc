// The drive list of the destination page and the choice of a drive. A drive
// is offered only with room for the product; choosing one keeps the path
// browsed so far and moves it to that drive.
#include <cstdio>

#include "payload/variables.h"
#include "shared/state.h"
#include "shared/system_facts.h"
#include "wizard/directory_chooser.h"
#include "wizard/resources/resource_ids.h"

namespace {
char BootLetter() {
  const char* boot = VariableValue("%BOOTDRIVE%");
  return boot && *boot ? *boot : 'C';
}
}  // namespace

void FillDriveList(HWND page) {
  HWND drives = WinWindowFromID(page, kDriveList);
  const char boot = BootLetter();
  int entries = 0;
  bool bootListed = false;
  for (ULONG drive = 3; drive <= 26; ++drive) {
    const ULONG free = FreeMegabytes(drive);
    if (free < kMinimumDriveMb) continue;
    const char letter = static_cast<char>('A' + drive - 1);
    DriveTable[entries] = drive;
    char text[64];
    std::snprintf(text, sizeof text, "Drive %c: %lu megabytes free.", letter,
                  static_cast<unsigned long>(free));
    const MRESULT at = WinSendMsg(drives, LM_INSERTITEM, MPFROM2SHORT(static_cast<USHORT>(LIT_END), 0),
                                  MPFROMP(text));
    ++entries;
    if (letter == boot) {
      bootListed = true;
      WinSendMsg(drives, LM_SELECTITEM, at, TRUE);
    }
  }
  if (!bootListed) WinSendMsg(drives, LM_SELECTITEM, 0, TRUE);
  HWND list = WinWindowFromID(page, kDirectoryList);
  SetupDirectoryList(list);
  FillDirectoryList(list);
  WinSetDlgItemText(page, kDestinationField, PreviousInstallDirectory());
}

void ChooseDrive(HWND page) {
  HWND drives = WinWindowFromID(page, kDriveList);
  const LONG index = static_cast<LONG>(WinSendMsg(drives, LM_QUERYSELECTION, 0, 0));
  const LONG count = static_cast<LONG>(WinSendMsg(drives, LM_QUERYITEMCOUNT, 0, 0));
  if (index < 0 || index >= count || index >= 26) return;
  const ULONG drive = DriveTable[index];
  if (drive < 1 || drive > 26) return;
  BrowsePath[0] = static_cast<char>('A' + drive - 1);
  FillDirectoryList(WinWindowFromID(page, kDirectoryList));
  WinSetDlgItemText(page, kDestinationField, BrowsePath);
}
