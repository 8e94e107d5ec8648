// The release notes viewer: a maximized, read-only window on its own thread.
#pragma once
#include <cstddef>

#include "os2/window.h"

constexpr ULONG kViewerEditId = 999;
constexpr size_t kViewerChunk = 1024;

// Thread body; the argument is the file name (a static text). Shows the file,
// deletes it, and when the window is closed sends UM_VIEWERCLOSED to
// CurrentPageWindow.
void ViewerThread(void* fileName);
// Creates the window and loads the file; returns the frame (0 on failure).
HWND OpenTextViewer(const char* fileName, HAB anchor);
MRESULT ViewerWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// Starts ViewerThread with the file name (main thread); the thread id or -1.
int StartViewer(char* fileName);
// Forgets the main thread's relay window (tests, with a fresh window system).
void ResetViewer();
