// Dialogs from templates, modal processing and the dismissal.
#include "os2/pm/create_window.h"
#include "os2/pm/message_loop.h"
#include "os2/pm/presenter_link.h"
#include "os2/pm/window_state.h"


// Frame children that a frame style asks for: the title bar.
static void AddTitleBar(HWND frame, const char* title, LONG cx, LONG cy) {
  // WinQuerySysValue takes the model lock itself, so both metrics are read before this function
  // takes it.
  LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  LONG height = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  Lock lock(WS().lock);
  // With y counted from the bottom, a 300 by 200 frame with a 4-pel border and a 20-pel bar gets
  // the bar at (4, 176), 292 wide; the width never goes below 0.
  CreateWindowLocked(frame, WC_TITLEBAR, title, WS_VISIBLE, border, cy - border - height,
                     std::max<LONG>(cx - 2 * border, 0), height, frame, FID_TITLEBAR, "", 0);
}

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP dialogProc, HMODULE, ULONG dialogId,
                void* createParams) {
  // Test-registered templates win over the program's; an unknown id sets the error and creates
  // nothing.
  const DialogTemplate* t = FindDialogTemplate(dialogId);
  if (!t) {
    Lock lock(WS().lock);
    SetLastError(0x1002);  // no such resource
    return 0;
  }
  LONG cx = DialogUnitsToPelsX(t->cx), cy = DialogUnitsToPelsY(t->cy);
  HWND dialog;
  {
    Lock lock(WS().lock);
    // The frame starts hidden whatever the template says; it is shown only in WinProcessDlg, after
    // its controls and WM_INITDLG.
    dialog = CreateWindowLocked(parent ? parent : HWND_DESKTOP, WC_FRAME, t->title,
                                t->style & ~WS_VISIBLE, DialogUnitsToPelsX(t->x),
                                DialogUnitsToPelsY(t->y), cx, cy, owner, t->id, t->font, 0);
    Window* w = FindWindow(dialog);
    if (!w) return 0;
    FrameState& frame = std::get<FrameState>(w->kind);
    frame.isDialog = true;
    frame.templateId = t->id;
    // Without its own procedure the dialog uses WinDefDlgProc, which dismisses on any WM_COMMAND.
    w->proc = dialogProc ? dialogProc : WinDefDlgProc;
  }
  // AddTitleBar takes the lock itself, so it runs between the two locked blocks.
  if (t->frameFlags & FCF_TITLEBAR) AddTitleBar(dialog, t->title, cx, cy);
  {
    Lock lock(WS().lock);
    // Controls are made in template order, the order in which Enter later looks for a default
    // button.
    for (size_t i = 0; i < t->controlCount; ++i) {
      const ControlTemplate& c = t->controls[i];
      CreateWindowLocked(dialog, c.className, c.text, c.style, DialogUnitsToPelsX(c.x),
                         DialogUnitsToPelsY(c.y), DialogUnitsToPelsX(c.cx),
                         DialogUnitsToPelsY(c.cy), dialog, c.id, c.font, c.textLimit);
    }
  }
  // Sent without the lock after every control exists, with createParams in mp2; the procedure may
  // already dismiss the dialog here.
  WinSendMsg(dialog, WM_INITDLG, 0, reinterpret_cast<MPARAM>(createParams));
  return dialog;
}

ULONG WinProcessDlg(HWND dialog) {
  bool announce = false;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(dialog);
    if (!w) return DID_ERROR;
    if (w->dismissed) return w->result;  // dismissed during its set-up
    w->style |= WS_VISIBLE;
    // The presenter hears of the opening only once per window, and only after the lock is
    // released, since it may call back into the model.
    announce = !w->announced;
    w->announced = true;
  }
  if (announce) NotifyOpened(dialog);
  return RunModalLoop(dialog);
}

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, ULONG dialogId,
                void* createParams) {
  ChoosePresenterOnce();
  // The owner takes no input while its modal child is up.
  bool disableOwner = owner != HWND_DESKTOP && owner != 0 && WinIsWindowEnabled(owner);
  if (disableOwner) WinEnableWindow(owner, FALSE);
  HWND dialog = WinLoadDlg(parent, owner, dialogProc, module, dialogId, createParams);
  // The result is read before the window is destroyed, as the loop answers DID_ERROR for a window
  // that is gone; the owner is re-enabled only if this call disabled it.
  ULONG result = dialog ? WinProcessDlg(dialog) : DID_ERROR;
  if (dialog) WinDestroyWindow(dialog);
  if (disableOwner) WinEnableWindow(owner, TRUE);
  return result;
}

BOOL WinDismissDlg(HWND dialog, ULONG result) {
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(dialog);
    if (!w) return FALSE;
    // Marking and waking every waiter lets the modal loop's finished check succeed; the hidden
    // window is left for the dialog's caller to destroy.
    w->dismissed = true;
    w->result = result;
    w->style &= ~WS_VISIBLE;
    WS().changed.notify_all();
  }
  NotifyChanged(dialog);
  return TRUE;
}

MRESULT WinDefDlgProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_COMMAND:
      // The command id in the low word of mp1 becomes the dialog's result.
      WinDismissDlg(window, SHORT1FROMMP(mp1));
      return 0;
    case WM_CLOSE:
      // Posted as a DID_CANCEL command rather than dismissing here, so it passes through the
      // dialog's own procedure.
      WinPostMsg(window, WM_COMMAND, DID_CANCEL, MPFROM2SHORT(CMDSRC_OTHER, 0));
      return 0;
    case WM_CHAR:
      // The key comes from the high word of mp2, as PressEnter packs it; Enter clicks the first
      // enabled BS_DEFAULT child and does nothing without one.
      if (SHORT2FROMMP(mp2) == VK_ENTER || SHORT2FROMMP(mp2) == VK_NEWLINE) {
        for (HWND h : ChildWindows(window)) {
          WindowInfo info;
          if (QueryWindowInfo(h, &info) && info.className == WC_BUTTON &&
              (info.style & BS_DEFAULT) && info.enabled)
            return WinSendMsg(h, BM_CLICK, 0, 0);
        }
        return 0;
      }
      if (SHORT2FROMMP(mp2) == VK_ESC)
        WinPostMsg(window, WM_COMMAND, DID_CANCEL, MPFROM2SHORT(CMDSRC_OTHER, 0));
      return 0;
    default:
      return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, HMODULE, ULONG id, HWND* client) {
  ULONG flags = createFlags ? *createFlags : 0;
  LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  HWND frame;
  {
    Lock lock(WS().lock);
    // An unregistered client class fails before any window exists.
    if (clientClass && !WS().classes.count(clientClass)) {
      SetLastError(0x1003);  // class not registered
      return 0;
    }
    frame = CreateWindowLocked(parent ? parent : HWND_DESKTOP, WC_FRAME, title,
                               frameStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0, id, "", 0);
  }
  if (!frame) return 0;
  // Where a shell would put a new window: an eighth in from the corner.
  LONG x = screenCx / 8, y = screenCy / 8, cx = screenCx * 3 / 4, cy = screenCy * 3 / 4;
  // On a 1024 by 768 screen this gives (128, 96) and 768 by 576; the title bar is laid out for
  // that size while the frame is still 0 by 0.
  if (flags & FCF_TITLEBAR) AddTitleBar(frame, title, cx, cy);
  HWND inside = 0;
  if (clientClass) {
    inside = WinCreateWindow(frame, clientClass, "", clientStyle | WS_VISIBLE, 0, 0, 0, 0, frame,
                             HWND_TOP, FID_CLIENT, nullptr, nullptr);
  }
  if (client) *client = inside;
  // Place, size and showing come in one call, so the frame appears with its children already
  // placed.
  WinSetWindowPos(frame, HWND_TOP, x, y, cx, cy,
                  SWP_MOVE | SWP_SIZE | ((frameStyle & WS_VISIBLE) ? SWP_SHOW : 0) |
                      ((frameStyle & WS_MAXIMIZED) ? SWP_MAXIMIZE : 0));
  return frame;
}

// What a person does, turned into the messages a real control would send.
static bool Usable(HWND control, const char* cls) {
  WindowInfo info;
  return QueryWindowInfo(control, &info) && info.enabled && info.visible &&
         (!cls || info.className == cls);
}


bool ClickControl(HWND control) {
  if (!Usable(control, WC_BUTTON)) return false;
  ObserveInput(InputKind::Click, control, nullptr, 0);
  WinSendMsg(control, BM_CLICK, 0, 0);
  return true;
}

bool TypeText(HWND entryField, const char* text) {
  WindowInfo info;
  // After the enabled and visible check, only entry fields and MLEs that are not read-only take
  // text.
  if (!Usable(entryField, nullptr) || !QueryWindowInfo(entryField, &info)) return false;
  if (info.className == WC_MLE && (info.style & MLS_READONLY)) return false;
  if (info.className != WC_ENTRYFIELD && info.className != WC_MLE) return false;
  if (info.style & ES_READONLY && info.className == WC_ENTRYFIELD) return false;
  ObserveInput(InputKind::Type, entryField, text, 0);
  return WinSetWindowText(entryField, text);
}

bool SelectItem(HWND list, LONG index) {
  WindowInfo info;
  if (!Usable(list, nullptr) || !QueryWindowInfo(list, &info)) return false;
  if (info.className != WC_COMBOBOX && info.className != WC_LISTBOX) return false;
  // With 3 items only indexes 0 to 2 pass.
  if (index < 0 || index >= static_cast<LONG>(info.items.size())) return false;
  ObserveInput(InputKind::Select, list, nullptr, index);
  return WinSendMsg(list, LM_SELECTITEM, index, TRUE) != 0;
}

bool PressEnter(HWND dialog) {
  if (!Usable(dialog, nullptr)) return false;
  ObserveInput(InputKind::Enter, dialog, nullptr, 0);
  WinSendMsg(dialog, WM_CHAR, 0, MPFROM2SHORT(0, VK_ENTER));
  return true;
}

bool PressEscape(HWND dialog) {
  if (!Usable(dialog, nullptr)) return false;
  ObserveInput(InputKind::Escape, dialog, nullptr, 0);
  WinSendMsg(dialog, WM_CHAR, 0, MPFROM2SHORT(0, VK_ESC));
  return true;
}

bool RequestClose(HWND window) {
  // No Usable check here: any window may be asked, and only a refused post gives false.
  ObserveInput(InputKind::Close, window, nullptr, 0);
  return WinPostMsg(window, WM_CLOSE, 0, 0) != 0;
}
