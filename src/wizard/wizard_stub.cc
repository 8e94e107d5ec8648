// Placeholder until the page sequence exists.
#include "wizard/wizard.h"

MRESULT WizardDialogProc(HWND, ULONG, MPARAM, MPARAM) { return 0; }
