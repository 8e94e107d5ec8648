// Windows: creation, the parent and owner tree, text, place, state.
#include <algorithm>
#include <cstring>

#include "os2/pm/control_procs.h"
#include "os2/pm/create_window.h"
#include "os2/pm/presenter_link.h"
#include "os2/pm/resources.h"
#include "os2/pm/window_state.h"

// The state a window of class `cls` starts with.
static ControlState InitialState(const std::string& cls, ULONG style, const std::string& text,
                                 ULONG textLimit) {
  if (cls == WC_FRAME) return FrameState{};
  if (cls == WC_BUTTON) return ButtonState{};
  // A limit of 0 from the caller means the default limit.
  if (cls == WC_ENTRYFIELD) return EntryFieldState{textLimit ? textLimit : kDefaultEntryLimit};
  if (cls == WC_COMBOBOX || cls == WC_LISTBOX) return ListState{};
  if (cls == WC_MLE) return MleState{nullptr, 0, (style & MLS_READONLY) != 0};
  if (cls == WC_SLIDER) return SliderState{};
  if (cls == WC_CONTAINER) return ContainerState{};
  if (cls == WC_STATIC) {
    StaticState s;
    // Text "#12" gives bitmap 12, and strtoul stops at the first non-digit, so "#12x" gives 12
    // too. A lone "#" or text without the leading '#' leaves 0.
    if ((style & SS_PRIMARYSTYLES) == SS_BITMAP && text.size() > 1 && text[0] == '#')
      s.bitmapId = static_cast<ULONG>(std::strtoul(text.c_str() + 1, nullptr, 10));
    return s;
  }
  return std::monostate{};
}

// Entry fields keep no more text than their limit.
static void FitText(Window* w) {
  if (const EntryFieldState* e = w->As<EntryFieldState>())
    if (e->textLimit && w->text.size() > e->textLimit) w->text.resize(e->textLimit);
}

// The caller holds the lock. It returns 0 when the parent is neither the desktop, the object
// window nor an existing window, or when the class is neither built in nor registered. Built-in
// names are tried first, so a registered class of the same name never replaces one. The window
// joins the creating thread's queue, made on demand. WM_CREATE is left to the caller.
HWND CreateWindowLocked(HWND parent, const char* cls, const char* text, ULONG style, LONG x,
                        LONG y, LONG cx, LONG cy, HWND owner, ULONG id, const char* font,
                        ULONG textLimit) {
  auto& ws = WS();
  if (parent != HWND_DESKTOP && parent != HWND_OBJECT && !FindWindow(parent)) return 0;
  std::string name = cls ? cls : "";
  PFNWP proc = BuiltinClassProc(name);
  ULONG words = 0;
  if (!proc) {
    auto it = ws.classes.find(name);
    if (it == ws.classes.end()) return 0;
    proc = it->second.proc;
    words = it->second.words;
  }
  auto w = std::make_unique<Window>();
  w->handle = ws.nextHandle++;
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  w->cls = name;
  w->style = style;
  // Negative sizes are clamped to 0.
  w->x = x, w->y = y, w->cx = std::max<LONG>(cx, 0), w->cy = std::max<LONG>(cy, 0);
  w->enabled = !(style & WS_DISABLED);
  w->proc = proc;
  w->queue = ThreadQueue(true);
  // The class gives its window words in bytes, kept as ULONG slots. 10 bytes give 2 slots, and 0
  // to 3 bytes still give one.
  w->words.assign(std::max<ULONG>(words / 4, 1), 0);
  w->font = font ? font : "";
  w->text = text ? text : "";
  w->kind = InitialState(name, style, w->text, textLimit);
  FitText(w.get());
  HWND handle = w->handle;
  ws.windows[handle] = std::move(w);
  ws.order.push_back(handle);
  return handle;
}

HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND, ULONG id, void* ctlData,
                     const char* font) {
  HWND h;
  {
    Lock lock(WS().lock);
    ULONG limit = 0;
    // For entry fields the control data is read as a ULONG text limit.
    if (ctlData && className && std::string(className) == WC_ENTRYFIELD)
      limit = *static_cast<const ULONG*>(ctlData);
    h = CreateWindowLocked(parent, className, text, style, x, y, cx, cy, owner, id, font, limit);
    if (!h) SetLastError(0x1001);  // PMERR_INVALID_PARAMETER-like: no such class or parent
  }
  // WM_CREATE goes out after the lock is released, because window procedures may call back into
  // the model.
  if (h) WinSendMsg(h, WM_CREATE, reinterpret_cast<MPARAM>(ctlData), 0);
  return h;
}

BOOL WinDestroyWindow(HWND window) {
  std::vector<HWND> doomed;
  {
    Lock lock(WS().lock);
    if (!FindWindow(window)) return FALSE;
    // The window, its children and the windows it owns, depth first.
    doomed.push_back(window);
    // Each collected window has the whole creation order scanned for its children and owned
    // windows not yet collected. The list grows while it is walked and stops when a pass adds
    // nothing, so every window comes before its descendants.
    for (size_t i = 0; i < doomed.size(); ++i)
      for (HWND h : WS().order) {
        Window* w = FindWindow(h);
        if (w && (w->parent == doomed[i] || w->owner == doomed[i]) &&
            std::find(doomed.begin(), doomed.end(), h) == doomed.end())
          doomed.push_back(h);
      }
  }
  // The presenter hears of the close and every doomed window gets WM_DESTROY before anything is
  // erased. Procedures can therefore still query these windows.
  NotifyClosed(window);
  for (HWND h : doomed) WinSendMsg(h, WM_DESTROY, 0, 0);
  Lock lock(WS().lock);
  // Erasing a window frees its container's record and column blocks with it. The notify_all wakes
  // threads waiting on the model.
  for (HWND h : doomed) {
    WS().windows.erase(h);
    auto& order = WS().order;
    order.erase(std::remove(order.begin(), order.end(), h), order.end());
  }
  WS().changed.notify_all();
  return TRUE;
}

BOOL WinRegisterClass(HAB, const char* className, PFNWP proc, ULONG classStyle, ULONG words) {
  if (!className || !proc) return FALSE;
  Lock lock(WS().lock);
  // Registering a name again replaces its class. Windows already made keep the procedure they
  // copied when they were created.
  WS().classes[className] = WindowClass{proc, classStyle, words};
  return TRUE;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  Lock lock(WS().lock);
  for (HWND h : WS().order) {
    Window* w = FindWindow(h);
    if (w && w->parent == parent && w->id == id) return h;
  }
  return 0;
}

HWND WinQueryWindow(HWND window, LONG relation) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  if (!w) return 0;
  // Any relation other than parent or owner yields 0.
  return relation == QW_PARENT ? w->parent : relation == QW_OWNER ? w->owner : 0;
}

BOOL WinSetParent(HWND window, HWND newParent, BOOL) {
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w || (newParent != HWND_DESKTOP && newParent != HWND_OBJECT && !FindWindow(newParent)))
      return FALSE;
    w->parent = newParent;
  }
  NotifyChanged(window);
  return TRUE;
}

BOOL WinEnableWindow(HWND window, BOOL enable) {
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w) return FALSE;
    // Any nonzero BOOL enables. An unchanged state returns TRUE without WM_ENABLE or a
    // notification.
    bool now = enable != FALSE;
    if (w->enabled == now) return TRUE;
    w->enabled = now;
    if (now) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
  }
  WinSendMsg(window, WM_ENABLE, enable, 0);
  NotifyChanged(window);
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND window) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  return w && w->enabled;
}

BOOL WinShowWindow(HWND window, BOOL show) {
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w) return FALSE;
    // Only the window's own flag changes, and IsShown still requires every ancestor to be visible.
    if (show) w->style |= WS_VISIBLE; else w->style &= ~WS_VISIBLE;
  }
  NotifyChanged(window);
  return TRUE;
}

BOOL WinIsWindowVisible(HWND window) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  return w && IsShown(w);
}

// The text, already cut to an entry field's limit, is copied to the window's FID_TITLEBAR child
// (the last one in creation order). An entry field with an owner also reports EN_CHANGE to it
// through WM_CONTROL, sent outside the lock.
BOOL WinSetWindowText(HWND window, const char* text) {
  HWND titlebar = 0;
  bool isEntry = false;
  ULONG id = 0;
  HWND owner = 0;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w) return FALSE;
    w->text = text ? text : "";
    FitText(w);
    for (HWND h : WS().order) {
      Window* c = FindWindow(h);
      if (c && c->parent == window && c->id == FID_TITLEBAR) titlebar = h;
    }
    if (Window* t = FindWindow(titlebar)) t->text = w->text;
    isEntry = w->cls == WC_ENTRYFIELD;
    id = w->id;
    owner = w->owner;
  }
  if (isEntry && owner) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, EN_CHANGE), window);
  NotifyChanged(window);
  return TRUE;
}

LONG WinQueryWindowText(HWND window, LONG bufferLength, char* buffer) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  // A null buffer or a length of 0 or less returns 0 and leaves the buffer untouched. A missing
  // window leaves an empty string. With text "Hello" and length 4 it copies "Hel" and returns 3.
  if (!buffer || bufferLength <= 0) return 0;
  buffer[0] = '\0';
  if (!w) return 0;
  size_t n = std::min<size_t>(w->text.size(), static_cast<size_t>(bufferLength) - 1);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<LONG>(n);
}

LONG WinQueryWindowTextLength(HWND window) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  return w ? static_cast<LONG>(w->text.size()) : 0;
}

BOOL WinSetDlgItemText(HWND dialog, ULONG id, const char* text) {
  HWND h = WinWindowFromID(dialog, id);
  return h ? WinSetWindowText(h, text) : FALSE;
}

ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG bufferLength, char* buffer) {
  HWND h = WinWindowFromID(dialog, id);
  // An unknown id still leaves an empty string in a usable buffer.
  if (!h) {
    if (buffer && bufferLength > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<ULONG>(WinQueryWindowText(h, bufferLength, buffer));
}

BOOL WinSetWindowPos(HWND window, HWND, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
  LONG oldCx, oldCy, newCx, newCy;
  HWND client = 0;
  LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  bool opened = false;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w) return FALSE;
    oldCx = w->cx, oldCy = w->cy;
    bool wasShown = IsShown(w);
    if (flags & SWP_MOVE) w->x = x, w->y = y;
    if (flags & SWP_SIZE) w->cx = std::max<LONG>(cx, 0), w->cy = std::max<LONG>(cy, 0);
    if (flags & SWP_MAXIMIZE) {  // the borders lie just off the screen
      // With border 4 and a 640x480 screen, the window lands at (-4,-4) with size 648x488.
      w->x = -border, w->y = -border, w->cx = screenCx + 2 * border, w->cy = screenCy + 2 * border;
      w->style |= WS_MAXIMIZED;
    }
    if (flags & SWP_SHOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDE) w->style &= ~WS_VISIBLE;
    newCx = w->cx, newCy = w->cy;
    // Dialogs are announced when their modal loop starts, after their set-up.
    const FrameState* frame = w->As<FrameState>();
    bool modal = frame && (frame->isDialog || frame->isMessageBox);
    // A window is announced once, on the step from hidden to shown, when it is a direct child of
    // the desktop and not a dialog or message box. Hiding and showing it again does not announce
    // it again.
    opened = !wasShown && IsShown(w) && w->parent == HWND_DESKTOP && !w->announced && !modal;
    if (opened) w->announced = true;
    for (HWND h : WS().order) {
      Window* c = FindWindow(h);
      if (c && c->parent == window && c->id == FID_CLIENT) client = h;
      // The title bar spans the top inside the borders. With height 300, border 4 and title 20 it
      // sits at y 276, with width cx minus 8.
      if (c && c->parent == window && c->id == FID_TITLEBAR)
        c->x = border, c->y = newCy - border - title, c->cx = std::max<LONG>(newCx - 2 * border, 0),
        c->cy = title;
    }
  }
  bool sized = oldCx != newCx || oldCy != newCy;
  // WM_SIZE is sent only when the size really changed, with the old size in mp1 and the new one in
  // mp2.
  if (sized) WinSendMsg(window, WM_SIZE, MPFROM2SHORT(oldCx, oldCy), MPFROM2SHORT(newCx, newCy));
  // With a 200x300 frame, border 4 and title 20, the client goes to (4,4) at 192x272. The
  // recursive call sends the client its own WM_SIZE.
  if (client && sized)  // a frame's client fills it inside the borders and the title bar
    WinSetWindowPos(client, 0, border, border, newCx - 2 * border, newCy - 2 * border - title,
                    SWP_MOVE | SWP_SIZE);
  if (opened) NotifyOpened(window);
  NotifyChanged(window);
  return TRUE;
}

BOOL WinQueryWindowPos(HWND window, SWP* swp) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  if (!w || !swp) return FALSE;
  *swp = SWP{0, w->cy, w->cx, w->y, w->x, 0, window};
  return TRUE;
}

BOOL WinQueryWindowRect(HWND window, RECTL* rect) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  if (!w || !rect) return FALSE;
  *rect = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

BOOL WinInvalidateRect(HWND window, const RECTL*, BOOL) {
  {
    Lock lock(WS().lock);
    if (!FindWindow(window)) return FALSE;
  }
  NotifyChanged(window);
  return TRUE;
}

BOOL WinSetWindowULong(HWND window, LONG index, ULONG value) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  // The index is in bytes and selects slot index/4, so indices 0 to 3 share the first slot.
  if (!w || index < 0 || static_cast<size_t>(index / 4) >= w->words.size()) return FALSE;
  w->words[index / 4] = value;
  return TRUE;
}

ULONG WinQueryWindowULong(HWND window, LONG index) {
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  if (!w || index < 0 || static_cast<size_t>(index / 4) >= w->words.size()) return 0;
  return w->words[index / 4];
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
  // Only ids known as program images get a handle. Handles count up from nextPointer and map back
  // to their resource id.
  if (!FindProgramImage(id)) return 0;
  Lock lock(WS().lock);
  HPOINTER p = WS().nextPointer++;
  WS().pointers[p] = id;
  return p;
}

BOOL WinDestroyPointer(HPOINTER pointer) {
  Lock lock(WS().lock);
  return WS().pointers.erase(pointer) ? TRUE : FALSE;
}

bool QueryWindowInfo(HWND window, WindowInfo* info) {
  // A snapshot taken under the lock. Icons are reported as resource ids through the pointer map,
  // and 0 when the handle is unknown. For containers, a record with no name shows as an empty
  // item.
  Lock lock(WS().lock);
  Window* w = FindWindow(window);
  if (!w || !info) return false;
  WindowInfo& i = *info;
  i = WindowInfo{};
  i.handle = w->handle, i.parent = w->parent, i.owner = w->owner, i.id = w->id;
  i.className = w->cls, i.style = w->style;
  i.x = w->x, i.y = w->y, i.cx = w->cx, i.cy = w->cy;
  i.text = w->text, i.font = w->font, i.enabled = w->enabled, i.visible = IsShown(w);
  auto icon = WS().pointers.find(w->icon);
  i.icon = icon == WS().pointers.end() ? 0 : icon->second;
  i.rangePels = std::max<LONG>(w->cx - kSliderArmWidth, 0);
  if (const FrameState* f = w->As<FrameState>()) {
    i.isDialog = f->isDialog, i.isMessageBox = f->isMessageBox;
    i.templateId = f->templateId, i.messageBoxStyle = f->messageBoxStyle;
  }
  if (const ButtonState* b = w->As<ButtonState>()) i.checked = b->checked;
  if (const EntryFieldState* e = w->As<EntryFieldState>()) i.textLimit = e->textLimit;
  if (const ListState* l = w->As<ListState>()) i.items = l->items, i.selection = l->selection;
  if (const SliderState* s = w->As<SliderState>()) i.armPosition = s->arm;
  if (const StaticState* s = w->As<StaticState>()) i.bitmapId = s->bitmapId;
  if (const ContainerState* c = w->As<ContainerState>()) {
    for (RECORDCORE* r : c->records) {
      i.items.push_back(r->pszName ? r->pszName : "");
      auto recordIcon = WS().pointers.find(r->hptrIcon);
      i.itemIcons.push_back(recordIcon == WS().pointers.end() ? 0 : recordIcon->second);
    }
    i.columns = static_cast<ULONG>(c->fields.size());
    i.containerView = c->info.flWindowAttr;
  }
  return true;
}

std::vector<HWND> ChildWindows(HWND parent) {
  Lock lock(WS().lock);
  std::vector<HWND> out;
  // Children come out in creation order.
  for (HWND h : WS().order) {
    Window* w = FindWindow(h);
    if (w && w->parent == parent) out.push_back(h);
  }
  return out;
}
