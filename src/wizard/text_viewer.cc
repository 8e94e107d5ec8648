// The release notes viewer. It runs on its own thread with its own queue, so
// the wizard stays usable while the notes are open; the file is deleted as
// soon as it has been read into the control.
//
// Its one word back to the wizard, UM_VIEWERCLOSED, goes through a small
// relay window of the main thread: the relay hands it to whichever page is
// shown at that moment, reading CurrentPageWindow on the thread that writes
// it, while the viewer waits for the answer as if it had sent it there.
#include "wizard/text_viewer.h"

#include <cstdio>

#include "os2/files.h"
#include "os2/pm/threads.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "wizard/wizard.h"

namespace {

constexpr const char* kViewerClass = "VIEW";
constexpr const char* kRelayClass = "VIEWRELAY";

// Viewer thread only.
HWND EditControl = 0;
LONG BorderCx = 0, BorderCy = 0;
char ImportBuffer[kViewerChunk];

// Main thread writes it before a viewer starts; the viewer reads it once.
HWND Relay = 0;

MRESULT RelayProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == UM_VIEWERCLOSED) return WinSendMsg(CurrentPageWindow, UM_VIEWERCLOSED, 0, 0);
  return WinDefWindowProc(window, message, mp1, mp2);
}

}  // namespace

MRESULT ViewerWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  switch (message) {
    case WM_CREATE:
      BorderCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
      BorderCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
      break;
    case WM_SIZE:
      // The text sits in the frame, over the client area, not in the client.
      if (EditControl)
        WinSetWindowPos(EditControl, HWND_TOP, BorderCx, BorderCy, SHORT1FROMMP(mp2),
                        SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
      break;
    default:
      break;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

HWND OpenTextViewer(const char* fileName, HAB anchor) {
  WinRegisterClass(anchor, kViewerClass, ViewerWindowProc, CS_SIZEREDRAW, 32);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST |
                FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, kViewerClass, fileName, 0, 0,
                                  0, &client);
  if (!frame) return 0;
  EditControl = WinCreateWindow(frame, WC_MLE, "",
                                MLS_READONLY | MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL, 0, 0, 100,
                                100, frame, HWND_TOP, kViewerEditId, nullptr, "9.Warpsans");
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
  if (!EditControl) {
    ShowMessage("Error %lu while creating MLE window.",
                static_cast<unsigned long>(WinGetLastError(anchor)));
    return frame;
  }
  WinShowWindow(EditControl, TRUE);

  std::FILE* file = Os2Fopen(fileName, "rb");
  if (!file) return frame;
  WinSendMsg(EditControl, MLM_SETIMPORTEXPORT, MPFROMP(ImportBuffer), sizeof ImportBuffer);
  IPT point = -1;
  for (size_t got; (got = std::fread(ImportBuffer, 1, sizeof ImportBuffer, file)) > 0;)
    WinSendMsg(EditControl, MLM_IMPORT, MPFROMP(&point), static_cast<MPARAM>(got));
  std::fclose(file);
  return frame;
}

void ViewerThread(void* fileName) {
  const char* name = static_cast<const char*>(fileName);
  const HWND relay = Relay;
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  OpenTextViewer(name, anchor);
  DosDelete(name);
  QMSG message{};
  while (WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
  WinSendMsg(relay, UM_VIEWERCLOSED, 0, 0);
  EditControl = 0;
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}

int StartViewer(char* fileName) {
  SWP probe{};
  if (!Relay || !WinQueryWindowPos(Relay, &probe)) {
    WinRegisterClass(0, kRelayClass, RelayProc, 0, 0);
    Relay = WinCreateWindow(HWND_OBJECT, kRelayClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 0, nullptr,
                            nullptr);
  }
  return BeginThread(ViewerThread, fileName, kThreadStack);
}

void ResetViewer() { Relay = 0; }
