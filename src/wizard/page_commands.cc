// The buttons of a page: "Next >>" runs the page's rule and picks the next
// page, "<< Back" only picks one, "Exit Installation" leaves (or, during the
// run, asks the run to stop), and the release notes button opens the viewer.
#include <cstring>

#include "engine/install_run.h"
#include "os2/pm/threads.h"
#include "engine/support_file.h"
#include "payload/package_access.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "shared/system_facts.h"
#include "update/update.h"
#include "wizard/page_flags.h"
#include "wizard/page_text.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/text_viewer.h"
#include "wizard/wizard.h"

namespace {

// Where a button leads: another page, nowhere (the page stays), or out of
// the wizard.
struct Target {
  enum class Kind { Page, Stay, End };
  Kind kind;
  PageId page;
};
constexpr Target To(PageId page) { return {Target::Kind::Page, page}; }
constexpr Target kStay{Target::Kind::Stay, PageId::Welcome};
constexpr Target kEnd{Target::Kind::End, PageId::Welcome};

// Next with the agreement box unchecked: the page stays, and says why.
constexpr const char kAcceptLicenceText[] =
    "Please read the licence agreement and check \"I have read and agree to the terms of this "
    "license agreement.\" to continue the installation.";

void GoTo(HWND page, Target target) {
  if (target.kind == Target::Kind::Stay) return;
  if (target.kind == Target::Kind::End) {
    WinDismissDlg(page, 1);
    return;
  }
  WizardPage = target.page;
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

// The rules of "Next >>" that do more than name the next page.
Target NextFromLicence(HWND page) {
  AgreementAccepted = IsChecked(page, kAgreeBox);
  if (AgreementAccepted == 0) {
    ShowMessage("%s", kAcceptLicenceText);
    return kStay;
  }
  return To(FtpAvailable == 0 ? PageId::InstallType : PageId::UpdateQuestion);
}

Target NextFromUpdateQuestion(HWND page) {
  // The waiting form ends only by the check's own command, which has put
  // the outcome page into WizardPage already.
  if (IsWaitingForm(page)) return To(WizardPage);
  CheckForUpdates = IsChecked(page, kChoice1);
  if (CheckForUpdates != 1) return To(PageId::InstallType);
  EnableButton(page, kBackButton, false);
  EnableButton(page, kNextButton, false);
  UpdateCheckRunning = 1;
  UpdateCheckToStart = true;
  return To(PageId::UpdateQuestion);
}

Target NextFromNewerVersion(HWND page) {
  KeepCurrentVersion = IsChecked(page, kChoice2);
  return To(KeepCurrentVersion == 1 ? PageId::InstallType : PageId::DownloadSite);
}

Target NextFromDownloadSite(HWND page) {
  if (int site = DownloadSiteChecked(page); site >= 0) DownloadSite = site;
  DownloadNewVersion();
  return To(PageId::InstallType);
}

Target NextFromInstallType(HWND page) {
  ExpressInstall = IsChecked(page, kChoice1);
  if (ExpressInstall == 1) UseDefaultDirectory();
  return To(ExpressInstall == 1 ? PageId::Ready : PageId::Destination);
}

Target NextFromDestination(HWND page) {
  char destination[400] = {};
  WinQueryWindowText(WinWindowFromID(page, kDestinationField), sizeof destination, destination);
  const size_t length = std::strlen(destination);
  if (length > 0 && destination[length - 1] == '\\') destination[length - 1] = '\0';
  SetVariable("%USERPATH%", destination);
  if (DriverModuleLoaded()) {
    ActivateDriver = 1;
    return To(PageId::Ready);
  }
  return To(PageId::DriverOptions);
}

Target NextFromDriverOptions(HWND page) {
  ActivateDriver = IsChecked(page, kChoice1);
  return To(PageId::Ready);
}

Target NextFromFinished(HWND page) {
  if (IsChecked(page, kChoice1)) RestartSystem();
  return kEnd;
}

// The rules of "<< Back" that depend on what the user chose.
Target BackFromUpdateQuestion(HWND page) {
  return IsWaitingForm(page) ? kStay : To(PageId::Licence);
}

Target BackFromInstallType(HWND) {
  if (FtpAvailable == 0) return To(PageId::Licence);
  return To(CheckForUpdates == 0 || NoUpdateOffered == 1 ? PageId::UpdateQuestion
                                                         : PageId::DownloadSite);
}

Target BackFromReady(HWND) {
  if (ExpressInstall == 1) return To(PageId::InstallType);
  return To(DriverModuleLoaded() ? PageId::Destination : PageId::DriverOptions);
}

using Rule = Target (*)(HWND page);

// Each page's "Next >>" and "<< Back". No way back from the welcome page,
// the run or its end; the run's page has no "Next >>" of its own (the run's
// end moves on).
struct PageRules {
  PageId page;
  Rule next;
  Rule back;
};
constexpr PageRules kPageRules[] = {
    {PageId::Welcome, [](HWND) { return To(PageId::Licence); }, nullptr},
    {PageId::Licence, NextFromLicence, [](HWND) { return To(PageId::Welcome); }},
    {PageId::UpdateQuestion, NextFromUpdateQuestion, BackFromUpdateQuestion},
    {PageId::NewerVersion, NextFromNewerVersion, [](HWND) { return To(PageId::UpdateQuestion); }},
    {PageId::DownloadSite, NextFromDownloadSite, [](HWND) { return To(PageId::NewerVersion); }},
    {PageId::InstallType, NextFromInstallType, BackFromInstallType},
    {PageId::Destination, NextFromDestination, [](HWND) { return To(PageId::InstallType); }},
    {PageId::DriverOptions, NextFromDriverOptions, [](HWND) { return To(PageId::Destination); }},
    {PageId::Ready, [](HWND) { return To(PageId::Installing); }, BackFromReady},
    {PageId::Installing, [](HWND) { return To(PageId::Finished); }, nullptr},
    {PageId::Finished, NextFromFinished, nullptr},
};

const PageRules* RulesOf(PageId page) {
  for (const PageRules& rules : kPageRules)
    if (rules.page == page) return &rules;
  return nullptr;
}

Target Follow(HWND page, PageId index, Rule PageRules::*which) {
  const PageRules* rules = RulesOf(index);
  Rule rule = rules ? rules->*which : nullptr;
  return rule ? rule(page) : kStay;
}

bool IsEnabled(HWND page, ULONG id) { return WinIsWindowEnabled(WinWindowFromID(page, id)); }

}  // namespace

void PageNext(HWND page, PageId index) {
  // A command posted past a disabled button (the run's own page, a waiting
  // form) is not the user's to give.
  if (!IsEnabled(page, kNextButton) && !(index == PageId::UpdateQuestion && IsWaitingForm(page)))
    return;
  GoTo(page, Follow(page, index, &PageRules::next));
}

void PageBack(HWND page, PageId index) {
  if (!IsEnabled(page, kBackButton)) return;
  GoTo(page, Follow(page, index, &PageRules::back));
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
