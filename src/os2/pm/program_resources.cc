// The program's dialog templates and images, as handed to the model at
// start-up, and the templates tests register over them.
#include "os2/pm/window_state.h"

namespace {
// Set once at start-up, before any thread but the first runs, and read-only after.
ProgramResources programResources;
}  // namespace

void SetProgramResources(ProgramResources resources) { programResources = resources; }
const DialogTemplate* FindProgramDialog(ULONG id) {
  return programResources.dialog ? programResources.dialog(id) : nullptr;
}
const Image* FindProgramImage(ULONG id) {
  return programResources.image ? programResources.image(id) : nullptr;
}

void RegisterDialogTemplate(const DialogTemplate* dialog) {
  Lock lock(WS().lock);
  WS().extraTemplates[dialog->id] = dialog;
}

const DialogTemplate* FindDialogTemplate(ULONG id) {
  {
    Lock lock(WS().lock);
    auto it = WS().extraTemplates.find(id);
    if (it != WS().extraTemplates.end()) return it->second;
  }
  return FindProgramDialog(id);
}
