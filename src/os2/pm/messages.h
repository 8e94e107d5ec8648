// Window messages, notification codes and parameter packing.
#pragma once
#include "os2/types.h"

// The low value fills bits 0 to 15 and the high value bits 16 to 31: MPFROM2SHORT(1, 2) packs to
// 0x00020001.
constexpr MPARAM MPFROM2SHORT(USHORT low, USHORT high) {
  return static_cast<MPARAM>(static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16));
}
constexpr MRESULT MRFROM2SHORT(USHORT low, USHORT high) { return MPFROM2SHORT(low, high); }
// Only the low 32 bits are read; SHORT1FROMMP gives bits 0 to 15 and SHORT2FROMMP bits 16 to 31,
// so the pair undoes MPFROM2SHORT.
constexpr USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(static_cast<ULONG>(mp) & 0xFFFF); }
constexpr USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(static_cast<ULONG>(mp) >> 16); }
constexpr USHORT SHORT1FROMMR(MRESULT mr) { return SHORT1FROMMP(mr); }
constexpr USHORT SHORT2FROMMR(MRESULT mr) { return SHORT2FROMMP(mr); }
// A pointer passed this way must be read back with the same type through PVOIDFROMMP.
template <typename T> MPARAM MPFROMP(T* p) { return reinterpret_cast<MPARAM>(p); }
template <typename T> T* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<T*>(mp); }

constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004;
constexpr ULONG WM_SHOW = 0x0005;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
constexpr ULONG WM_CALCVALIDRECTS = 0x0009;
constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
// The dialogs read the command id from the low word of mp1 and use it as the dialog result.
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_PAINT = 0x0023;
// WinDefDlgProc answers it by posting a DID_CANCEL command; a message box is dismissed only if it
// has a Cancel button.
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_CONTROL = 0x0030;
// WinLoadDlg sends it once the controls exist, with the caller's creation data in mp2.
constexpr ULONG WM_INITDLG = 0x003B;
// The key sits in the high word of mp2, where WinDefDlgProc reads it.
constexpr ULONG WM_CHAR = 0x007A;
constexpr ULONG WM_SETICON = 0x0127;
// WM_USER (0x1000) and the private UM_ messages are in shared/state.h.

// Sources of a WM_COMMAND (high word of mp2).
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
// Source used for the Cancel commands the dialogs post themselves.
constexpr USHORT CMDSRC_OTHER = 0;

// Buttons.
constexpr ULONG BM_CLICK = 0x0120;
constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
constexpr ULONG BM_QUERYHILITE = 0x0122;
constexpr ULONG BM_SETHILITE = 0x0123;
constexpr ULONG BM_QUERYCHECK = 0x0124;
constexpr ULONG BM_SETCHECK = 0x0125;
constexpr ULONG BM_SETDEFAULT = 0x0126;
constexpr USHORT BN_CLICKED = 1;

// Entry fields.
constexpr ULONG EM_QUERYCHANGED = 0x0140;
constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
constexpr ULONG EM_QUERYTEXTLIMIT = 0x0152;  // our own: the field's limit
constexpr USHORT EN_CHANGE = 0x0004;

// List boxes and the list of a combination box.
constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr ULONG LM_INSERTITEM = 0x0161;
constexpr ULONG LM_SETTOPINDEX = 0x0162;
constexpr ULONG LM_DELETEITEM = 0x0163;
// SelectItem sends the index in mp1 and TRUE in mp2, counting a nonzero result as success.
constexpr ULONG LM_SELECTITEM = 0x0164;
constexpr ULONG LM_QUERYSELECTION = 0x0165;
constexpr ULONG LM_SETITEMTEXT = 0x0166;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0167;
constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
constexpr ULONG LM_DELETEALL = 0x016E;
constexpr LONG LIT_END = -1;
constexpr LONG LIT_FIRST = -3;
// LIT_NONE and LIT_END share -1, so the two cannot be told apart by value.
constexpr LONG LIT_NONE = -1;
constexpr USHORT CBN_EFCHANGE = 1;
constexpr USHORT CBN_LBSELECT = 3;

// Multi-line edit.
constexpr ULONG MLM_SETTEXTLIMIT = 0x01B0;
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01B4;
constexpr ULONG MLM_SETREADONLY = 0x01BA;
constexpr ULONG MLM_QUERYREADONLY = 0x01BB;
constexpr ULONG MLM_SETIMPORTEXPORT = 0x01D2;
constexpr ULONG MLM_IMPORT = 0x01D4;
constexpr ULONG MLM_RESETUNDO = 0x01D9;
using IPT = LONG;  // insertion point of a multi-line edit

// Slider.
constexpr ULONG SLM_QUERYSLIDERINFO = 0x0369;
constexpr ULONG SLM_SETSLIDERINFO = 0x036A;
constexpr USHORT SMA_SLIDERARMPOSITION = 0x0001;
constexpr USHORT SMA_SHAFTDIMENSIONS = 0x0000;
constexpr USHORT SMA_RANGEVALUE = 0x0000;
constexpr USHORT SMA_INCREMENTVALUE = 0x0001;

// Container.
constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0330;
constexpr ULONG CM_ALLOCRECORD = 0x0331;
constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0334;
constexpr ULONG CM_FREERECORD = 0x0335;
constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x0336;
constexpr ULONG CM_INSERTRECORD = 0x0337;
constexpr ULONG CM_QUERYCNRINFO = 0x033B;
constexpr ULONG CM_QUERYRECORD = 0x033C;
constexpr ULONG CM_REMOVERECORD = 0x0346;
constexpr ULONG CM_SETCNRINFO = 0x034C;
constexpr ULONG CM_QUERYRECORDCOUNT = 0x0360;  // our own: records held
constexpr USHORT CN_ENTER = 106;

// Keyboard (WM_CHAR mp2 low word in our model: the virtual key).
constexpr USHORT VK_ENTER = 0x1E;
// Both VK_ENTER and VK_NEWLINE make WinDefDlgProc click the default button.
constexpr USHORT VK_NEWLINE = 0x08;
// WinDefDlgProc turns Escape into a posted DID_CANCEL command.
constexpr USHORT VK_ESC = 0x0F;
