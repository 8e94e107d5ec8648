// The wizard's own state in one place.
#include "engine/install_run.h"
#include "wizard/directory_chooser.h"
#include "wizard/page_flags.h"
#include "wizard/text_viewer.h"
#include "wizard/wizard.h"

// Each starting value here is the one ResetWizard writes back, so the two places must change
// together.
int AgreementAccepted = 0;
int CheckForUpdates = 1;
int KeepCurrentVersion = 0;
int ExpressInstall = 1;
int AdapterStatus = -1;
LONG SliderLength = 0;
int InstallThread = 0;
int UpdateThread = 0;
int ViewerThreadId = 0;

bool RunActive = false;
bool AbortRequested = false;
bool UpdateCheckToStart = false;
bool ViewerOpen = false;

// It also sets ActivateDriver back to 1 and clears the directory chooser and the viewer's relay,
// so the next StartViewer creates a new relay window.
void ResetWizard() {
  AgreementAccepted = 0;
  CheckForUpdates = 1;
  KeepCurrentVersion = 0;
  ExpressInstall = 1;
  AdapterStatus = -1;
  SliderLength = 0;
  ActivateDriver = 1;
  InstallThread = UpdateThread = ViewerThreadId = 0;
  RunActive = AbortRequested = UpdateCheckToStart = ViewerOpen = false;
  ResetDirectoryChooser();
  ResetViewer();
}
