// Window classes, styles and the structures the controls exchange.
#pragma once
#include <cstdint>

#include "os2/types.h"

using HPOINTER = uintptr_t;
using HBITMAP = uintptr_t;

// Built-in classes. PM names them by small integers; we keep readable names.
constexpr const char* WC_FRAME = "#1";
// These strings are what BuiltinClassProc compares against, and a window's cls must match one
// exactly to get a built-in procedure.
constexpr const char* WC_COMBOBOX = "#2";
constexpr const char* WC_BUTTON = "#3";
constexpr const char* WC_STATIC = "#5";
constexpr const char* WC_ENTRYFIELD = "#6";
constexpr const char* WC_LISTBOX = "#7";
constexpr const char* WC_TITLEBAR = "#9";
constexpr const char* WC_MLE = "#10";
constexpr const char* WC_SLIDER = "#38";
constexpr const char* WC_CONTAINER = "#37";

// Any window.
constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG WS_SAVEBITS = 0x04000000;
constexpr ULONG WS_SYNCPAINT = 0x02000000;
constexpr ULONG WS_MINIMIZED = 0x01000000;
constexpr ULONG WS_MAXIMIZED = 0x00800000;
// Starts a radio group, and UncheckGroupSiblings also ends a group at the next sibling that
// carries this bit.
constexpr ULONG WS_GROUP = 0x00010000;
constexpr ULONG WS_TABSTOP = 0x00020000;

// Frames (creation flags of WinCreateStdWindow and dialog frame styles).
constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
// Both buttons together, 0x30.
constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
constexpr ULONG FCF_DLGBORDER = 0x00000200;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
constexpr ULONG FCF_ICON = 0x00004000;
constexpr ULONG FCF_STANDARD = 0x0000CC3F;
constexpr ULONG FS_DLGBORDER = 0x00000004;
constexpr ULONG FS_NOBYTEALIGN = 0x00000002;
constexpr ULONG FS_SCREENALIGN = 0x00000200;
constexpr ULONG FS_SIZEBORDER = 0x00000008;
constexpr ULONG FID_SYSMENU = 0x8002;
constexpr ULONG FID_TITLEBAR = 0x8003;
// FrameProc forwards WM_CLOSE to the child with this id.
constexpr ULONG FID_CLIENT = 0x8008;
constexpr ULONG CS_SIZEREDRAW = 0x00000004;

// Buttons.
constexpr ULONG BS_PUSHBUTTON = 0;
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
// ButtonProc masks the style with this to get the button kind; a style of 0x0404 is
// BS_AUTORADIOBUTTON with BS_DEFAULT set.
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
// Set and cleared by BM_SETDEFAULT, and it lies outside the kind mask.
constexpr ULONG BS_DEFAULT = 0x0400;
// Statics.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_BITMAP = 0x0004;
constexpr ULONG SS_FGNDFRAME = 0x000A;  // a line: our separator
constexpr ULONG SS_HALFTONEFRAME = 0x000C;
constexpr ULONG SS_PRIMARYSTYLES = 0x000F;
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_WORDBREAK = 0x4000;
// Entry field, combination box, multi-line edit, slider, container.
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_READONLY = 0x0040;
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
constexpr ULONG MLS_WORDWRAP = 0x0001;
constexpr ULONG MLS_BORDER = 0x0002;
constexpr ULONG MLS_VSCROLL = 0x0004;
constexpr ULONG MLS_READONLY = 0x0010;
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_READONLY = 0x0080;
constexpr ULONG SLS_RIBBONSTRIP = 0x0100;
constexpr ULONG CCS_SINGLESEL = 0x0004;
constexpr ULONG CCS_AUTOPOSITION = 0x0010;
constexpr ULONG CCS_READONLY = 0x0040;
constexpr ULONG CCS_MINIRECORDCORE = 0x0080;

// Entry fields take 32 characters unless told otherwise.
constexpr ULONG kDefaultEntryLimit = 32;
// A slider's arm is this many pels wide; the range is the rest of its width.
constexpr LONG kSliderArmWidth = 10;

// Container records and columns (our own layout of them).
struct RECORDCORE {
  // AllocateRecords sets this to the size of the record alone, without the extra bytes.
  ULONG cb;
  // The chain that AllocateRecords builds and CM_INSERTRECORD walks.
  RECORDCORE* preccNextRecord;
  HPOINTER hptrIcon;
  char* pszIcon;
  char* pszText;
  // OpenRecord matches records by this string.
  char* pszName;
  char* pszTree;
  // The extra bytes asked for in CM_ALLOCRECORD follow the record.
};
constexpr ULONG CFA_STRING = 0x0004;
constexpr ULONG CFA_BITMAPORICON = 0x0100;
constexpr ULONG CFA_SEPARATOR = 0x0200;
constexpr ULONG CFA_HORZSEPARATOR = 0x0400;
constexpr ULONG CFA_CENTER = 0x0800;
constexpr ULONG CFA_LEFT = 0x0001;
constexpr ULONG CFA_READONLY = 0x1000;
constexpr ULONG CFA_FITITLEREADONLY = 0x2000;
struct FIELDINFO {
  // AllocateFields sets this to sizeof(FIELDINFO).
  ULONG cb;
  ULONG flData;
  ULONG flTitle;
  const char* pTitleData;
  ULONG offStruct;  // where the column's value lies inside a record
  // The chain that AllocateFields builds and CM_INSERTDETAILFIELDINFO walks.
  FIELDINFO* pNextFieldInfo;
};
constexpr ULONG CV_DETAIL = 0x0008;
constexpr ULONG CV_MINI = 0x0020;
constexpr ULONG CA_DETAILSVIEWTITLES = 0x0400;
constexpr ULONG CMA_FLWINDOWATTR = 0x0002;
constexpr ULONG CMA_SLBITMAPORICON = 0x0800;
struct SIZEL {
  LONG cx;
  LONG cy;
};
// CM_SETCNRINFO copies only flWindowAttr and slBitmapOrIcon, each chosen by a CMA_ flag in mp2,
// while CM_QUERYCNRINFO returns the whole structure.
struct CNRINFO {
  ULONG cb;
  ULONG flWindowAttr;
  SIZEL slBitmapOrIcon;
};
// The insert handlers test only for CMA_FIRST, so CMA_END and any other value append.
constexpr uintptr_t CMA_END = 0x0002;
constexpr uintptr_t CMA_FIRST = 0x0010;
// CM_REMOVERECORD reads this from the high short of mp2 to free the records it removes.
constexpr USHORT CMA_FREE = 0x0001;
constexpr USHORT CMA_INVALIDATE = 0x0002;
struct RECORDINSERT {
  ULONG cb;
  uintptr_t pRecordOrder;  // CMA_END or CMA_FIRST
  RECORDCORE* pRecordParent;
  ULONG fInvalidateRecord;
  ULONG zOrder;
  // A value of 0 is treated as 1.
  ULONG cRecordsInsert;
};
struct FIELDINFOINSERT {
  ULONG cb;
  uintptr_t pFieldInfoOrder;  // CMA_FIRST or CMA_END
  // A nonzero value makes the insert notify the presenter.
  ULONG fInvalidateFieldInfo;
  // A value of 0 is treated as 1.
  ULONG cFieldInfoInsert;
};
// OpenRecord fills this with fKey set to 0 and passes it by address with CN_ENTER.
struct NOTIFYRECORDENTER {
  HWND hwndCnr;
  ULONG fKey;
  RECORDCORE* pRecord;
};

// Geometry.
struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
};
struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};
// Bit flags for SWP.fl, combined with |.
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

// System values.
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXSIZEBORDER = 4;
constexpr LONG SV_CYSIZEBORDER = 5;
constexpr LONG SV_CYTITLEBAR = 30;
constexpr LONG SV_CXDLGFRAME = 9;
constexpr LONG SV_CYDLGFRAME = 10;

// A queued message.
struct QMSG {
  // The window a posted message is for; queues hold these in Queue::posted.
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};
