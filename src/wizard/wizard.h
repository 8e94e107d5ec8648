// The wizard's page dialogs, its state and the machine restart.
#pragma once
#include "os2/window.h"
#include "shared/state.h"

constexpr ULONG kFirstPageDialog = 330;
constexpr ULONG kThreadStack = 32768;
// The dialog resource of a page.
constexpr ULONG PageDialog(PageId page) { return kFirstPageDialog + static_cast<ULONG>(PageNumber(page)); }

// Dialog procedure of every wizard page (dialogs 330 + WizardPage).
MRESULT WizardDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// The user's choices and what the pages learned, kept while pages come and
// go. WizardPage, CurrentPageWindow and DriveTable are in shared/state.h,
// ActivateDriver in engine/install_run.h, the update flags in update/update.h.
extern int AgreementAccepted;   // [0] check box 361 when page 1 was left with Next
extern int CheckForUpdates;     // [1] page 2: ask the update server
extern int KeepCurrentVersion;  // [0] page 4: keep this version
extern int ExpressInstall;      // [1] page 6: express installation
extern int AdapterStatus;       // [-1] display adapter check of page 0
extern LONG SliderLength;       // [0] progress slider range in pels, asked once

// Worker threads the pages started (0: none yet); tests wait for them.
extern int InstallThread;
extern int UpdateThread;
extern int ViewerThreadId;

// Back to the state of a fresh program run (tests).
void ResetWizard();

// Restarts the machine through DOS$. Returns the platform's error when the
// device cannot be opened; when the restart takes place it does not return.
APIRET RestartSystem();

// Page parts, each in a file of its own (called by WizardDialogProc).
void SetUpPage(HWND page, PageId index);
void PageNext(HWND page, PageId index);
void PageBack(HWND page, PageId index);
void PageExit(HWND page);
void PageView(HWND page);
void OnProgress(HWND page);
void OnInstallDone(HWND page);
void OnViewerClosed(HWND page);
void OnUpdateChecked(HWND page, bool newerVersion);

// Whether a page window shows page 2's waiting form, and which page it is.
bool IsWaitingForm(HWND page);
PageId PageIndexOf(HWND page);
