// The Presentation Manager calls this program makes, over our window model
// (pm/model.h). Handles are ours; y grows upwards; sizes are in pels.
#pragma once
#include "os2/pm/controls.h"
#include "os2/pm/messages.h"
#include "os2/pm/threads.h"
#include "os2/types.h"

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;

// Message box styles and answers.
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_YESNOCANCEL = 0x0003;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_ICONQUESTION = 0x0010;
constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
constexpr ULONG MB_ICONASTERISK = 0x0030;
constexpr ULONG MB_ICONHAND = 0x0040;
constexpr ULONG MB_QUERY = MB_ICONQUESTION;
constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
constexpr ULONG MB_ERROR = MB_ICONHAND;
constexpr ULONG MB_SYSTEMMODAL = 0x1000;
constexpr ULONG MB_MOVEABLE = 0x4000;
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_ERROR = 0xFFFF;
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;

using PFNWP = MRESULT (*)(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
constexpr ULONG DID_ERROR = 0xFFFF;
using HAB = uintptr_t;
using HMQ = uintptr_t;

// Anchor blocks and queues: one queue per thread. A thread that makes
// windows without a queue gets one made for it.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB anchor);
HMQ WinCreateMsgQueue(HAB anchor, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ queue);  // destroys the thread's windows
ULONG WinGetLastError(HAB anchor);

// Synchronous: returns when the window's procedure has handled the message,
// also when the window belongs to another thread (the sender keeps handling
// messages sent to its own windows meanwhile). 0 for an unknown window.
MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
BOOL WinGetMsg(HAB anchor, QMSG* msg, HWND filter, ULONG first, ULONG last);  // FALSE on WM_QUIT
MRESULT WinDispatchMsg(HAB anchor, const QMSG* msg);

// Dialogs from the program's resources (module 0) or registered templates.
// DID_ERROR when the template is missing.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG dialogId,
                void* createParams);
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG dialogId,
                void* createParams);
ULONG WinProcessDlg(HWND dialog);
BOOL WinDismissDlg(HWND dialog, ULONG result);
MRESULT WinDefDlgProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption,
                    USHORT windowId, ULONG style);

// Windows and their state.
HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND behind, ULONG id, void* ctlData,
                     const char* font);
BOOL WinDestroyWindow(HWND window);
BOOL WinRegisterClass(HAB anchor, const char* className, PFNWP proc, ULONG classStyle,
                      ULONG windowWords);
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, HMODULE module, ULONG id,
                        HWND* client);
MRESULT WinDefWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
HWND WinWindowFromID(HWND parent, ULONG id);
HWND WinQueryWindow(HWND window, LONG relation);
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_OWNER = 6;
BOOL WinSetParent(HWND window, HWND newParent, BOOL redraw);
BOOL WinEnableWindow(HWND window, BOOL enable);
BOOL WinIsWindowEnabled(HWND window);
BOOL WinShowWindow(HWND window, BOOL show);
BOOL WinIsWindowVisible(HWND window);
BOOL WinSetWindowText(HWND window, const char* text);
// Copies at most bufferLength - 1 characters; returns the length copied.
LONG WinQueryWindowText(HWND window, LONG bufferLength, char* buffer);
LONG WinQueryWindowTextLength(HWND window);
BOOL WinSetDlgItemText(HWND dialog, ULONG id, const char* text);
ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferLength, char* buffer);
BOOL WinSetWindowPos(HWND window, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowPos(HWND window, SWP* swp);
BOOL WinQueryWindowRect(HWND window, RECTL* rect);  // (0, 0, cx, cy)
BOOL WinInvalidateRect(HWND window, const RECTL* rect, BOOL children);
BOOL WinSetWindowULong(HWND window, LONG index, ULONG value);
ULONG WinQueryWindowULong(HWND window, LONG index);
constexpr LONG QWL_USER = 0;
LONG WinQuerySysValue(HWND desktop, LONG index);

// Pointers (icons) of the program's resources or the system.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL WinDestroyPointer(HPOINTER pointer);
