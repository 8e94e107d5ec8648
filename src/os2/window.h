// The Presentation Manager calls this program makes, over our window model.
// (The window-system work grows this header; only the calls other
// subsystems need from the start are declared here.)
#pragma once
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

// Synchronous: returns when the window's procedure has handled the message,
// also when the window belongs to another thread. 0 for window 0.
MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption,
                    USHORT windowId, ULONG style);

using PFNWP = MRESULT (*)(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
constexpr ULONG DID_ERROR = 0xFFFF;
using HAB = uintptr_t;
using HMQ = uintptr_t;

HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB anchor);
HMQ WinCreateMsgQueue(HAB anchor, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ queue);
// Modal dialog from the program's resources; DID_ERROR when the template is
// missing. module 0 = the program's own resources.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG dialogId,
                void* createParams);
