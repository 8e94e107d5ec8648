/*
 * Calls each module's reset in turn so that a fixture starts with fresh global installer state.
 */
#include "support/installer_state.h"

#include "engine/install_run.h"
#include "os2/queues.h"
#include "payload/install_script.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "shared/fixed_paths.h"

void ResetInstallerState() {
  ResetSharedState();
  ResetEngine();
  ResetInstallScript();
  ResetVariables();
  ResetFixedPaths();
  ResetQueues();
}
