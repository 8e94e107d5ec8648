// The wizard's page dialogs.
#pragma once
#include "os2/window.h"

constexpr ULONG kFirstPageDialog = 330;

// Dialog procedure of every wizard page (dialogs 330 + WizardPage).
MRESULT WizardDialogProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
