// The parts of message handling the dialogs build on (messaging.cc).
#pragma once
#include "os2/window.h"

// Without the lock: runs a window's procedure on the calling thread.
MRESULT CallWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs a modal loop on the calling thread until the window is dismissed;
// returns its result (DID_ERROR when it went away).
ULONG RunModalLoop(HWND window);
