// Every test binary starts wired as the installer's startup wires the lower
// layers: the window model gets the wizard's resources and the message boxes
// their caption source. Compiled into each binary (not the support library),
// so the linker cannot drop it.
#include "engine/file_placement.h"
#include "payload/install_script.h"
#include "shared/messages.h"
#include "wizard/prompts.h"
#include "wizard/resources/resources.h"

namespace {
const bool wired = [] {
  SetProgramResources(WizardResources());
  SetMessageCaptionSource(&InstallScriptCaption);
  SetOverwriteQuestion(&AskOverwriteText);
  return true;
}();
}  // namespace
