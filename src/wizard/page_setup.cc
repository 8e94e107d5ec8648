// What a page does when it is created: its place, title and icon, then the
// values and buttons of its own. The user's earlier choices come back from
// the wizard state, since every showing is a new window.
#include <cstdio>
#include <string>

#include "engine/install_log.h"
#include "engine/install_run.h"
#include "hwdetect/hwdetect.h"
#include "os2/files.h"
#include "os2/pm/threads.h"
#include "payload/install_script.h"
#include "engine/support_file.h"
#include "payload/package_access.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "update/update.h"
#include "wizard/directory_chooser.h"
#include "wizard/layout.h"
#include "wizard/page_flags.h"
#include "wizard/page_text.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

namespace {

// Layout of the page's QWL_USER word: the low byte is the page number and bit 0x100 marks an
// update page switched to its waiting form, so page 2 waiting stores 0x102 and PageIndexOf masks
// it back to 2.
constexpr ULONG kPageIndexMask = 0xFF;
constexpr ULONG kWaitingFormFlag = 0x100;

// Each message text passes through ExpandedText before it is shown, so %PRODUCT% and the web
// variables are filled in at that time.
constexpr const char* kNoAdapterText =
    "No PCI display device has been detected in your system. Non-PCI display devices cannot be "
    "automatically detected during the installation process.  %PRODUCT% supports most non-PCI "
    "devices, but you will need to complete the %PRODUCT% installation to determine if your "
    "graphics chip is fully supported. If your chip is not supported directly, %PRODUCT% will "
    "not be hardware accelerated, but it should still be able to display high resolution modes "
    "using your graphics chip's built-in VESA BIOS.";
constexpr const char* kUnsupportedAdapterText =
    "Unsupported PCI display device detected. %PRODUCT% does not currently support your "
    "graphics chip in hardware accelerated mode. If you choose to continue installation, "
    "%PRODUCT% will not be hardware accelerated, but it should still be able to display high "
    "resolution modes using your graphics chip's built-in VESA BIOS.";
constexpr const char* kNewerVersionText =
    "The version of %PRODUCT% that you have is not the most recent version.  %PRODUCT% "
    "%WEB_VER% was released on %WEB_DATE%. Kelvaro Software recommends you use this new version "
    "as it includes numerous new features and enhancements.";
constexpr const char* kGetNewerVersionText =
    "If you would like to get version %WEB_VER%, click \"Select download site and install new "
    "version\" then \"Next >>\"";

// Adapts RunInstallation to the thread entry that BeginThread takes; the argument is ignored.
void RunInstallationThread(void*) { RunInstallation(); }

// This runs each time a Welcome window is created, so going back to Welcome repeats the check.
// Statuses other than the three named ones show nothing, and driver.tab is deleted in every case.
void CheckDisplay() {
  if (kMaxPackages > 1) Packages[1].PackageSelected = 1;
  ExtractSingleFile("driver.tab");
  const char* const arguments[] = {"install", "driver.tab"};
  AdapterStatus = CheckDisplayAdapter(2, arguments);
  if (AdapterStatus == ADAPTER_NONE)
    ShowMessage("%s", ExpandedText(kNoAdapterText).c_str());
  else if (AdapterStatus == ADAPTER_NOT_LISTED || AdapterStatus == ADAPTER_NOT_SUPPORTED)
    ShowMessage("%s", ExpandedText(kUnsupportedAdapterText).c_str());
  DosDelete("driver.tab");
}

// The licence arrives in pieces of the control's transfer buffer, each one
// behind the one before.
void LoadLicence(HWND page) {
  ExtractSingleFile("license.txt");
  std::FILE* file = Os2Fopen("license.txt", "rb");
  // A licence that cannot be opened leaves the text empty, and the extracted file is not deleted.
  if (!file) return;
  HWND text = WinWindowFromID(page, kLicenceText);
  static char transfer[1024];
  // The control keeps this buffer's address for later imports, so the buffer is static to stay
  // valid after the call. Each MLM_IMPORT takes the `got` bytes just read into it.
  WinSendMsg(text, MLM_SETIMPORTEXPORT, MPFROMP(transfer), sizeof transfer);
  IPT point = -1;
  for (size_t got; (got = std::fread(transfer, 1, sizeof transfer, file)) > 0;)
    WinSendMsg(text, MLM_IMPORT, MPFROMP(&point), static_cast<MPARAM>(got));
  std::fclose(file);
  DosDelete("license.txt");
}

// The flag set here makes IsWaitingForm true for this window. The choice controls are moved under
// HWND_OBJECT, which hides them without destroying them. With Back and Next disabled, only the
// check's own Next command, which PageNext lets through for a waiting form, ends the page.
void ShowWaitingForm(HWND page) {
  WinSetWindowULong(page, QWL_USER, WinQueryWindowULong(page, QWL_USER) | kWaitingFormFlag);
  for (ULONG id : {kChoiceGroup, kChoice1, kChoice2, kText1, kText2})
    WinSetParent(WinWindowFromID(page, id), HWND_OBJECT, FALSE);
  WinSetDlgItemText(page, kText3, "Please wait while Kelvaro Software is contacted...");
  WinSetDlgItemText(page, kHeading, "Getting Information from Kelvaro");
  EnableButton(page, kBackButton, false);
  EnableButton(page, kNextButton, false);
  // The check starts only now that this page is the one it will report to.
  if (UpdateCheckToStart) {
    // The request is cleared before the thread starts, so a later window of this page does not
    // start a second check.
    UpdateCheckToStart = false;
    UpdateThread = BeginThread(UpdateCheckThread, nullptr, kThreadStack);
  }
}

// This only ever checks a control; unchecked is left to the state of the new window.
void CheckControl(HWND page, ULONG id) {
  WinSendMsg(WinWindowFromID(page, id), BM_SETCHECK, MPFROM2SHORT(1, 0), 0);
}

// Checks kChoice1 when `first` is true and kChoice2 otherwise, so one choice of the pair always
// starts checked.
void CheckPair(HWND page, bool first) { CheckControl(page, first ? kChoice1 : kChoice2); }

}  // namespace

bool IsWaitingForm(HWND page) { return WinQueryWindowULong(page, QWL_USER) & kWaitingFormFlag; }

// This only round-trips when PageNumber(index) equals the enum's own value, because SetUpPage
// stores the one and this casts back to the other.
PageId PageIndexOf(HWND page) {
  return static_cast<PageId>(WinQueryWindowULong(page, QWL_USER) & kPageIndexMask);
}

void SetUpPage(HWND page, PageId index) {
  // The overwrite question box reads this to disable this page's Exit button and to place itself
  // over the page.
  CurrentPageWindow = page;
  // The page remembers which it is: WizardPage may name the next page
  // before this one has ended (the update check sets it, then sends Next).
  WinSetWindowULong(page, QWL_USER, static_cast<ULONG>(PageNumber(index)) & kPageIndexMask);
  LayoutPage(page, PageNumber(index));
  WinSetWindowText(page, InstallScript.WindowTitle.c_str());
  WinSendMsg(page, WM_SETICON, static_cast<MPARAM>(WinLoadPointer(HWND_DESKTOP, 0, kWindowIcon)), 0);
  // Back starts disabled, and each case re-enables it where going back is allowed, so Welcome,
  // Installing and Finished keep it off.
  EnableButton(page, kBackButton, false);
  RECTL whole{};
  WinQueryWindowRect(page, &whole);
  WinInvalidateRect(page, &whole, TRUE);

  switch (index) {
    case PageId::Welcome:
      WinSetDlgItemText(page, kHeading, ExpandedText("Welcome to %PRODUCT% %WEB_VER%").c_str());
      EnableButton(page, kNextButton, true);
      EnableButton(page, kExitButton, true);
      CheckDisplay();
      break;
    case PageId::Licence:
      // The box is checked again only if it was accepted before; otherwise it stays unchecked.
      if (AgreementAccepted == 1) CheckControl(page, kAgreeBox);
      LoadLicence(page);
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    case PageId::UpdateQuestion:
      CheckPair(page, CheckForUpdates == 1);
      // NextFromUpdateQuestion sets UpdateCheckRunning and then names this same page, so the new
      // window comes up as the waiting form.
      if (UpdateCheckRunning == 1) {
        ShowWaitingForm(page);
      } else {
        EnableButton(page, kBackButton, true);
        EnableButton(page, kNextButton, true);
      }
      break;
    case PageId::NewerVersion:
      // KeepCurrentVersion 1 checks kChoice2 (keep); any other value checks kChoice1.
      CheckPair(page, KeepCurrentVersion != 1);
      WinSetDlgItemText(page, kText1, ExpandedText(kNewerVersionText).c_str());
      WinSetDlgItemText(page, kText2, ExpandedText(kGetNewerVersionText).c_str());
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    case PageId::DownloadSite: {
      static constexpr ULONG kSites[] = {kChoice1, kChoice2, kChoice3, kChoice4};
      // With DownloadSite 2, kChoice3 is checked; a value outside 0..3 such as -1 checks nothing,
      // and NextFromDownloadSite then keeps the old value.
      if (DownloadSite >= 0 && DownloadSite < 4) CheckControl(page, kSites[DownloadSite]);
      WinSetDlgItemText(page, kChoice1, ExpandedText("%WEB_LOCATION1%").c_str());
      WinSetDlgItemText(page, kChoice2, ExpandedText("%WEB_LOCATION2%").c_str());
      WinSetDlgItemText(page, kChoice3, ExpandedText("%WEB_LOCATION3%").c_str());
      WinSetDlgItemText(page, kChoice4, ExpandedText("%WEB_LOCATION4%").c_str());
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    }
    case PageId::InstallType:
      CheckPair(page, ExpressInstall == 1);
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    case PageId::Destination:
      // The list filled here is released in WM_DESTROY when the window goes.
      FillDriveList(page);
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    case PageId::DriverOptions:
      CheckPair(page, ActivateDriver == 1);
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    case PageId::Ready:
      EnableButton(page, kBackButton, true);
      EnableButton(page, kNextButton, true);
      break;
    case PageId::Installing:
      EnableButton(page, kBackButton, false);
      EnableButton(page, kNextButton, false);
      // Exit is an abort from here on, even before the run's first step.
      RunActive = true;
      // A request left over from an earlier run is cleared so it cannot abort this one.
      AbortRequested = false;
      InstallThread = BeginThread(RunInstallationThread, nullptr, kThreadStack);
      break;
    case PageId::Finished:
      EnableButton(page, kBackButton, false);
      EnableButton(page, kNextButton, true);
      // The log section is ended only while LogClosed is 0, so showing this page again does not
      // end it twice.
      if (LogClosed == 0) EndLogSection();
      break;
    default:
      break;
  }
  // One viewer at a time: a page that offers it again waits for it to close.
  if (ViewerOpen && (index == PageId::Welcome || index == PageId::NewerVersion)) {
    EnableButton(page, kViewButton, false);
    // Next is disabled along with View, so these pages cannot be left while the viewer is open.
    EnableButton(page, kNextButton, false);
  }
}
