// Update check: asks the maker's FTP server for the newest release, and
// fetches and starts that release's installer when the user wants it.
#pragma once
#include <cstddef>
#include <cstdio>

// The values read from the update information file. They are never cleared
// between checks: a later file keeps every value it does not set again.
constexpr size_t kUpdateValueSize = 256;
extern char WebVersion[kUpdateValueSize];      // "version"   -> %WEB_VER%
extern char WebDate[kUpdateValueSize];         // "date"      -> %WEB_DATE%
extern char WebLocation[4][kUpdateValueSize];  // "location1".."location4" -> %WEB_LOCATIONn%
extern char WebFileName[kUpdateValueSize];     // "filename": local name of the new installer
extern char WebSignature[kUpdateValueSize];    // "signature": hex Ed25519 signature of it

// Shared with the wizard. UpdateCheckRunning is set by the wizard when it
// starts the thread and cleared by the thread; NoUpdateOffered is 1 when the
// last check offered no other version; DownloadSite (0..3) is page 5's choice.
extern int UpdateCheckRunning;
extern int NoUpdateOffered;
extern int DownloadSite;

constexpr const char kInstallerVersion[] = "7.1.0";
constexpr const char kUpdateInfoFile[] = "doroz2.ini";
constexpr const char kUpdateInfoRemote[] = "/update/doroz2.ini";

enum UpdateOutcome { kSameVersion = 0, kNewerVersion = 1, kNoAnswer = 2 };

// Thread body (start it with BeginThread(UpdateCheckThread, nullptr, 32768)
// after setting UpdateCheckRunning = 1). It ends by setting the flags
// (UpdateCheckRunning 0; NoUpdateOffered 0 when a newer version is offered,
// else 1), putting the outcome page into WizardPage (4 newer, 6 otherwise),
// enabling "Next >>" (371) and "Exit Installation" (258) of
// CurrentPageWindow and sending it the WM_COMMAND of 371, waiting until the
// page has handled it. Every write happens before that command.
void UpdateCheckThread(void* unused);

// Steps of the thread without the hand-over (tests): boot root, fetch, read
// the values, compare. Shows the failure message for kNoAnswer and restores
// InstallState and AbortReason afterwards.
UpdateOutcome CheckForUpdate();

// Reads the next line of `file` (at most 254 characters at once; the line
// ends at the first CR or LF) into `line` (256 bytes) and splits it into key,
// value and rest (each 256 bytes). Returns 0 when a line was read, -1 at the
// end of the file (key, value and rest are then empty).
int ParseIniLine(std::FILE* file, char comment, char separator, char quote, char* line,
                 char* key, char* value, char* rest);

// Removes text[index] by moving the characters up to `length` one place left.
void RemoveCharAt(char* text, size_t index, size_t length);

// Fetches the installer of the site DownloadSite names into WebFileName (a
// plain name in the current directory), checks it against WebSignature and
// the machine's [update] public-key, and starts it; the process then ends
// with exit status -1. Returns only when nothing was started (reported to the
// user where a failure is the reason; InstallState and AbortReason are left
// as they were before the message).
void DownloadNewVersion();

// Empty values and flags at 0, as in a fresh process (tests).
void ResetUpdate();
