// The buttons of a page: "Next >>" runs the page's rule and picks the next
// page, "<< Back" only picks one, "Exit Installation" leaves (or, during the
// run, asks the run to stop), and the release notes button opens the viewer.
#include <cstring>

#include "engine/install_run.h"
#include "os2/pm/threads.h"
#include "payload/package_access.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "startup/startup.h"
#include "update/update.h"
#include "wizard/page_flags.h"
#include "wizard/page_text.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/text_viewer.h"
#include "wizard/wizard.h"

namespace {

constexpr int kEnd = -1;

// Next with the agreement box unchecked: the page stays, and says why.
constexpr const char kAcceptLicenceText[] =
    "Please read the licence agreement and check \"I have read and agree to the terms of this "
    "license agreement.\" to continue the installation.";
constexpr int kStay = -2;

void GoTo(HWND page, int target) {
  if (target == kStay) return;
  if (target == kEnd) {
    WinDismissDlg(page, 1);
    return;
  }
  WizardPage = target;
  WinDismissDlg(page, 0);
}

// "C:\ZOVA" on the boot drive.
void UseDefaultDirectory() {
  char path[] = "C:\\ZOVA";
  const char* boot = VariableValue("%BOOTDRIVE%");
  if (boot && *boot) path[0] = *boot;
  SetVariable("%USERPATH%", path);
}

int DownloadSiteChecked(HWND page) {
  static constexpr ULONG kSites[] = {kChoice1, kChoice2, kChoice3, kChoice4};
  for (int site = 0; site < 4; ++site)
    if (IsChecked(page, kSites[site])) return site;
  return -1;
}

int NextRule(HWND page, int index) {
  switch (index) {
    case 0:
      return 1;
    case 1:
      AgreementAccepted = IsChecked(page, kAgreeBox);
      if (AgreementAccepted == 0) {
        ShowMessage("%s", kAcceptLicenceText);
        return kStay;
      }
      return FtpAvailable == 0 ? 6 : 2;
    case 2:
      // The waiting form ends only by the check's own command, which has
      // put the outcome page into WizardPage already.
      if (IsWaitingForm(page)) return WizardPage;
      CheckForUpdates = IsChecked(page, kChoice1);
      if (CheckForUpdates != 1) return 6;
      EnableButton(page, kBackButton, false);
      EnableButton(page, kNextButton, false);
      UpdateCheckRunning = 1;
      UpdateCheckToStart = true;
      return 2;
    case 4:
      KeepCurrentVersion = IsChecked(page, kChoice2);
      return KeepCurrentVersion == 1 ? 6 : 5;
    case 5:
      if (int site = DownloadSiteChecked(page); site >= 0) DownloadSite = site;
      DownloadNewVersion();
      return 6;
    case 6:
      ExpressInstall = IsChecked(page, kChoice1);
      if (ExpressInstall == 1) UseDefaultDirectory();
      return ExpressInstall == 1 ? 9 : 7;
    case 7: {
      char destination[400] = {};
      WinQueryWindowText(WinWindowFromID(page, kDestinationField), sizeof destination, destination);
      const size_t length = std::strlen(destination);
      if (length > 0 && destination[length - 1] == '\\') destination[length - 1] = '\0';
      SetVariable("%USERPATH%", destination);
      if (DriverModuleLoaded()) {
        ActivateDriver = 1;
        return 9;
      }
      return 8;
    }
    case 8:
      ActivateDriver = IsChecked(page, kChoice1);
      return 9;
    case 9:
      return 10;
    case 10:
      return 11;
    case 11:
      if (IsChecked(page, kChoice1)) RestartSystem();
      return kEnd;
    default:
      return kStay;
  }
}

int BackTarget(HWND page, int index) {
  switch (index) {
    case 1: return 0;
    case 2: return IsWaitingForm(page) ? kStay : 1;
    case 4: return 2;
    case 5: return 4;
    case 6:
      if (FtpAvailable == 0) return 1;
      return CheckForUpdates == 0 || NoUpdateOffered == 1 ? 2 : 5;
    case 7: return 6;
    case 8: return 7;
    case 9:
      if (ExpressInstall == 1) return 6;
      return DriverModuleLoaded() ? 7 : 8;
    default: return kStay;  // no way back from 0, the run or its end
  }
}

bool IsEnabled(HWND page, ULONG id) { return WinIsWindowEnabled(WinWindowFromID(page, id)); }

}  // namespace

void PageNext(HWND page, int index) {
  // A command posted past a disabled button (the run's own page, a waiting
  // form) is not the user's to give.
  if (!IsEnabled(page, kNextButton) && !(index == 2 && IsWaitingForm(page))) return;
  GoTo(page, NextRule(page, index));
}

void PageBack(HWND page, int index) {
  if (!IsEnabled(page, kBackButton)) return;
  GoTo(page, BackTarget(page, index));
}

void PageExit(HWND page) {
  if (RunActive) {
    AbortRequested = true;
    return;
  }
  WinDismissDlg(page, 1);
}

void PageView(HWND page) {
  if (ViewerOpen || !WinWindowFromID(page, kViewButton)) return;
  ExtractSingleFile("readme.txt");
  EnableButton(page, kViewButton, false);
  EnableButton(page, kNextButton, false);
  static char fileName[] = "readme.txt";
  ViewerOpen = true;
  ViewerThreadId = StartViewer(fileName);
  if (ViewerThreadId < 0) {
    ViewerOpen = false;
    EnableButton(page, kViewButton, true);
    EnableButton(page, kNextButton, true);
  }
}
