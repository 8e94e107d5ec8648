// The installation run, on a thread of its own.
#pragma once

// The driver options page's choice (1 until the user says otherwise): 1 runs
// the product's setup.cmd after a completed run.
extern int ActivateDriver;

// Thread body: opens the log section, creates the BaseDirectory, extracts the
// selected packages, prepares the configuration directories, saves CONFIG.SYS
// as CONFIG.QRX, runs setup.cmd when asked to and sends UM_INSTALLDONE to
// CurrentPageWindow as its last action. A log that cannot be opened ends the
// program with exit code 1.
void RunInstallation();

// Back to the state of a fresh program run: log closed, LogClosed,
// OverwriteNewerAll and ActivateDriver 0, the CONFIG.SYS table empty.
void ResetEngine();
