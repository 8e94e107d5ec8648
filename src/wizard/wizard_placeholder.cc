// The page procedure until the page sequence is written: each page is laid
// out and titled, "Next >>" walks to the following page and "Exit
// Installation" (or closing the window) ends the wizard, so a headless
// operator can already walk every page.
#include "payload/install_script.h"
#include "shared/state.h"
#include "wizard/layout.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

MRESULT WizardDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_INITDLG:
      CurrentPageWindow = window;
      LayoutPage(window, WizardPage);
      WinSetWindowText(window, InstallScript.WindowTitle.c_str());
      WinSendMsg(window, WM_SETICON, static_cast<MPARAM>(WinLoadPointer(HWND_DESKTOP, 0, kWindowIcon)), 0);
      return FALSE;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case kExitButton:
          WinDismissDlg(window, 1);
          break;
        case kNextButton:
          if (WizardPage >= 11) {
            WinDismissDlg(window, 1);
            break;
          }
          WizardPage += WizardPage == 2 ? 2 : 1;  // there is no page 3
          WinDismissDlg(window, 0);
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      WinPostMsg(window, WM_COMMAND, static_cast<MPARAM>(kExitButton), MPFROM2SHORT(CMDSRC_OTHER, 0));
      return 0;
    default:
      return WinDefDlgProc(window, message, mp1, mp2);
  }
}
