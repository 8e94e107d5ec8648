// The wizard's resource module: its dialog templates and the art drawn by our
// own code. Startup hands both to the window model (SetProgramResources).
#pragma once
#include "os2/pm/resources.h"

const DialogTemplate* WizardDialog(ULONG id);
const Image* WizardImage(ULONG id);
inline ProgramResources WizardResources() { return {&WizardDialog, &WizardImage}; }
