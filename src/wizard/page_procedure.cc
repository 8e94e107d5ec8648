// One procedure serves every page; what a page does lives in the files
// beside this one. Everything here runs on the main thread, inside the
// page's modal loop.
#include "shared/state.h"
#include "wizard/directory_chooser.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

namespace {

MRESULT OnCommand(HWND page, ULONG id) {
  switch (id) {
    case kNextButton: PageNext(page, PageIndexOf(page)); break;
    case kBackButton: PageBack(page, PageIndexOf(page)); break;
    case kExitButton: PageExit(page); break;
    case kViewButton: PageView(page); break;
    default: break;
  }
  return 0;
}

MRESULT OnControl(HWND page, MPARAM mp1, MPARAM mp2) {
  if (PageIndexOf(page) != PageId::Destination) return 0;
  const ULONG id = SHORT1FROMMP(mp1);
  const USHORT code = SHORT2FROMMP(mp1);
  if (id == kDriveList && code == CBN_EFCHANGE) {
    ChooseDrive(page);
  } else if (id == kDirectoryList && code == CN_ENTER) {
    const auto* note = PVOIDFROMMP<const NOTIFYRECORDENTER>(mp2);
    if (note && note->pRecord) OpenDirectoryEntry(page, note->pRecord);
  }
  return 0;
}

}  // namespace

MRESULT WizardDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_INITDLG:
      SetUpPage(window, WizardPage);
      return FALSE;
    case WM_COMMAND:
      return OnCommand(window, SHORT1FROMMP(mp1));
    case WM_CONTROL:
      return OnControl(window, mp1, mp2);
    case WM_CLOSE:
      WinPostMsg(window, WM_COMMAND, static_cast<MPARAM>(kExitButton),
                 MPFROM2SHORT(CMDSRC_OTHER, 0));
      return 0;
    case UM_PROGRESS:
      OnProgress(window);
      return 0;
    case UM_INSTALLDONE:
      OnInstallDone(window);
      return 0;
    case UM_UPDATECHECKED:
      OnUpdateChecked(window, mp1 != 0);
      return 0;
    case UM_VIEWERCLOSED:
      OnViewerClosed(window);
      return 0;
    case WM_DESTROY:
      // The page's directory list goes with it; its names and icon are ours.
      if (WinWindowFromID(window, kDirectoryList)) ReleaseDirectoryList();
      return WinDefDlgProc(window, message, mp1, mp2);
    default:
      return WinDefDlgProc(window, message, mp1, mp2);
  }
}
