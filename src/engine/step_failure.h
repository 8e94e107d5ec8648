// Telling the user that a step at the end of a run did not happen.
#pragma once

// An error box over the desktop with the window title as caption, the way
// the run reports its own end. The text is cut at 1023 characters.
void ReportStepFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
