// What the page procedure keeps for itself between messages. Main thread
// only: workers never read these.
#pragma once

// Page 10 started a run that has not yet reported its end.
extern bool RunActive;
// "Exit Installation" was pressed during the run; the abort is handed to the
// run at its next progress message, while it waits for the page.
extern bool AbortRequested;
// Page 2 was left to check for updates; the waiting page starts the check.
extern bool UpdateCheckToStart;
// A release notes viewer is open (one at a time).
extern bool ViewerOpen;
