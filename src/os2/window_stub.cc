// Stand-in until the window model exists: no windows, message boxes on the
// terminal. Replaced by the window system.
#include <cstdio>

#include "os2/window.h"

MRESULT WinSendMsg(HWND, ULONG, MPARAM, MPARAM) { return 0; }
BOOL WinPostMsg(HWND, ULONG, MPARAM, MPARAM) { return 0; }
ULONG WinMessageBox(HWND, HWND, const char* text, const char* caption, USHORT, ULONG style) {
  std::printf("[%s] %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stdout);
  return (style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL ? MBID_YES : MBID_OK;
}

HAB WinInitialize(ULONG) { return 1; }
BOOL WinTerminate(HAB) { return 1; }
HMQ WinCreateMsgQueue(HAB, LONG) { return 1; }
BOOL WinDestroyMsgQueue(HMQ) { return 1; }
ULONG WinDlgBox(HWND, HWND, PFNWP, HMODULE, ULONG, void*) { return DID_ERROR; }
