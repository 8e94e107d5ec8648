// The page's side of the workers' messages. Each arrives while its sender
// waits for the answer, so the counters and the run's state read here are
// never half-written, and whatever the page hands back (an abort request,
// the log stream after the run) changes hands at that same moment.
#include "engine/config_sys.h"
#include "engine/desktop_objects.h"
#include "engine/install_log.h"
#include "engine/rollback.h"
#include "payload/install_script.h"
#include "shared/state.h"
#include "wizard/page_flags.h"
#include "wizard/page_text.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

void OnProgress(HWND page) {
  // "Exit Installation" pressed while the run was busy: the run learns of it
  // now, while it waits, and stops before its next file.
  if (RunActive && AbortRequested && InstallState == RunState::Running) {
    InstallState = RunState::Aborted;
    AbortRequested = false;
  }
  if (SingleFileMode == 1) return;
  HWND slider = WinWindowFromID(page, kProgressSlider);
  if (SliderLength == 0) {
    const MRESULT answer = WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0);
    SliderLength = SHORT2FROMMR(answer);
  }
  LONG p = 0;
  if (FilesTotal != 0)
    p = static_cast<LONG>(SliderLength * (static_cast<double>(FilesDone) / FilesTotal));
  WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
             static_cast<MPARAM>(p - 1));
}

void OnInstallDone(HWND page) {
  RunActive = false;
  AbortRequested = false;
  EnableButton(page, kBackButton, false);
  EnableButton(page, kNextButton, false);
  if (InstallState == RunState::Completed) {
    CreateDesktopObjects();
    EditConfigSys();
  } else if (WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                           "Do you wish to delete the files that were already copied?",
                           InstallScript.WindowTitle.c_str(), 0,
                           MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE) == MBID_YES) {
    EndLogSectionRemoved();
    RollBackFiles();
    FilesDone = 0;
    WinPostMsg(CurrentPageWindow, UM_PROGRESS, 0, 0);
  }
  EnableButton(page, kNextButton, true);
  WinPostMsg(page, WM_COMMAND, static_cast<MPARAM>(kNextButton), MPFROM2SHORT(CMDSRC_OTHER, 0));
}

void OnViewerClosed(HWND page) {
  ViewerOpen = false;
  EnableButton(page, kViewButton, true);
  // The run's page and the waiting form move on only by their workers'
  // word: a "Next >>" there would leave a running worker behind.
  if (PageIndexOf(page) == PageId::Installing || IsWaitingForm(page)) return;
  EnableButton(page, kNextButton, true);
}

void OnUpdateChecked(HWND page, bool newerVersion) {
  WizardPage = newerVersion ? PageId::NewerVersion : PageId::InstallType;
  WinEnableWindow(WinWindowFromID(page, kNextButton), TRUE);
  WinEnableWindow(WinWindowFromID(page, kExitButton), TRUE);
  WinSendMsg(page, WM_COMMAND, MPFROM2SHORT(static_cast<USHORT>(kNextButton), 0),
             MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
}
