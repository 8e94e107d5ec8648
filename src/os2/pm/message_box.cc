// Message boxes: a small dialog made on the spot, modal for the calling
// thread only, answered through its buttons like any other dialog.
#include <algorithm>

#include "os2/pm/create_window.h"
#include "os2/pm/presenter_link.h"
#include "os2/pm/window_state.h"

static MRESULT MessageBoxProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    // Only the box's own buttons answer it.
    if (WinWindowFromID(window, SHORT1FROMMP(mp1))) WinDismissDlg(window, SHORT1FROMMP(mp1));
    return 0;
  }
  if (msg == WM_CLOSE) {
    // A box without a Cancel button ignores WM_CLOSE, so only one of its buttons can answer it.
    if (WinWindowFromID(window, MBID_CANCEL)) WinDismissDlg(window, MBID_CANCEL);
    return 0;
  }
  return WinDefDlgProc(window, msg, mp1, mp2);
}

ULONG WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption, USHORT windowId,
                    ULONG style) {
  ChoosePresenterOnce();
  struct ButtonSpec {
    ULONG id;
    const char* text;
  };
  std::vector<ButtonSpec> buttons;
  // The low four bits of the style pick the buttons; any other value gets a single OK.
  switch (style & 0xF) {
    case MB_OKCANCEL: buttons = {{MBID_OK, "OK"}, {MBID_CANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{MBID_YES, "Yes"}, {MBID_NO, "No"}}; break;
    case MB_YESNOCANCEL: buttons = {{MBID_YES, "Yes"}, {MBID_NO, "No"}, {MBID_CANCEL, "Cancel"}}; break;
    default: buttons = {{MBID_OK, "OK"}}; break;
  }
  std::string body = text ? text : "";
  // A rough line count: one per text line plus one per 60 characters, so 130 characters with 2
  // newlines give 5 lines and a 170-pel height; more than 30 lines count as 30.
  LONG lines = 1 + static_cast<LONG>(std::count(body.begin(), body.end(), '\n')) +
               static_cast<LONG>(body.size() / 60);
  LONG cx = 420, cy = 90 + 16 * std::min<LONG>(lines, 30);
  LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  HWND box;
  {
    Lock lock(WS().lock);
    // Centered on the screen and not yet visible; WinProcessDlg shows it.
    box = CreateWindowLocked(parent ? parent : HWND_DESKTOP, WC_FRAME, caption ? caption : "",
                             FS_DLGBORDER, (screenCx - cx) / 2, (screenCy - cy) / 2, cx, cy,
                             owner, windowId, "", 0);
    Window* w = FindWindow(box);
    if (!w) return MBID_ERROR;
    FrameState& frame = std::get<FrameState>(w->kind);
    frame.isMessageBox = true;
    frame.messageBoxStyle = style;
    w->proc = MessageBoxProc;
    CreateWindowLocked(box, WC_STATIC, body.c_str(), WS_VISIBLE | SS_TEXT | DT_WORDBREAK, 50, 40,
                       cx - 60, cy - 60, box, kMessageBoxTextId, "", 0);
    // Buttons are 70 wide at an 80-pel pitch and centered: three buttons start at x 90, then 170
    // and 250.
    LONG x = (cx - static_cast<LONG>(buttons.size()) * 80) / 2;
    // The first button is the default, so Enter picks OK or Yes.
    for (size_t i = 0; i < buttons.size(); ++i, x += 80)
      CreateWindowLocked(box, WC_BUTTON, buttons[i].text,
                         WS_VISIBLE | BS_PUSHBUTTON | (i == 0 ? BS_DEFAULT : 0), x, 8, 70, 24, box,
                         buttons[i].id, "", 0);
  }
  // Read before destruction, as the loop gives DID_ERROR once the window is gone.
  ULONG result = WinProcessDlg(box);
  WinDestroyWindow(box);
  return result;
}
