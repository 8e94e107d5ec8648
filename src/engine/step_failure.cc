// Telling the user that a step at the end of a run did not happen.
//
// The end of a completed run (CONFIG.SYS backup, desktop objects, CONFIG.SYS
// edit) writes to the boot drive, which may be full by then. A step that
// could not write must not pass in silence under "Installation Completed":
// each one says which step failed and what is left as it was. The box is
// an error box but does not mark the run aborted: the product's files are
// in place.
#include "engine/step_failure.h"

#include <cstdarg>
#include <cstdio>

#include "os2/window.h"
#include "payload/install_script.h"

void ReportStepFailure(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, InstallScript.WindowTitle.c_str(), 0,
                MB_OK | MB_ERROR | MB_MOVEABLE);
}
