// The built-in controls: buttons, statics, entry fields, lists,
// multi-line edits, sliders and title bars (containers: container.cc).
#include <algorithm>
#include <cstring>

#include "os2/pm/control_procs.h"
#include "os2/pm/presenter_link.h"
#include "os2/pm/window_state.h"

// Sends synchronously to the owner, and does nothing when the window has no owner.
static void SendToOwner(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HWND owner = WinQueryWindow(window, QW_OWNER);
  if (owner) WinSendMsg(owner, msg, mp1, mp2);
}

// Radio buttons of one group: from the nearest WS_GROUP sibling at or before
// the button up to the next one.
static void UncheckGroupSiblings(Window* button) {
  // Runs with the lock held, and collects the siblings in creation order. For example, with
  // siblings A (WS_GROUP), B, C and D (WS_GROUP) and button C, the walk back stops at A, and the
  // walk forward clears A and B and stops at D.
  std::vector<Window*> siblings;
  for (HWND h : WS().order) {
    Window* w = FindWindow(h);
    if (w && w->parent == button->parent) siblings.push_back(w);
  }
  auto me = std::find(siblings.begin(), siblings.end(), button);
  auto first = me;
  while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
  for (auto it = first; it != siblings.end(); ++it) {
    if (it != first && ((*it)->style & WS_GROUP)) break;
    Window* s = *it;
    ButtonState* radio = s->As<ButtonState>();
    // Only other auto radio buttons are cleared; plain radio buttons and other controls in the
    // group keep their state.
    if (s != button && radio && (s->style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
      radio->checked = 0;
  }
}

static MRESULT ButtonProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    // Returns the previous check state, and the presenter is told after the lock is released.
    case BM_SETCHECK: {
      int previous;
      {
        Lock lock(WS().lock);
        Window* w = FindWindow(window);
        ButtonState* b = w ? w->As<ButtonState>() : nullptr;
        if (!b) return 0;
        previous = b->checked;
        b->checked = static_cast<int>(SHORT1FROMMP(mp1));
      }
      NotifyChanged(window);
      return previous;
    }
    case BM_QUERYCHECK: {
      Lock lock(WS().lock);
      Window* w = FindWindow(window);
      ButtonState* b = w ? w->As<ButtonState>() : nullptr;
      return b ? b->checked : 0;
    }
    case BM_SETDEFAULT: {
      Lock lock(WS().lock);
      if (Window* w = FindWindow(window)) {
        // Only the style bit changes, and no notification is sent.
        if (mp1) w->style |= BS_DEFAULT; else w->style &= ~BS_DEFAULT;
      }
      return TRUE;
    }
    case BM_CLICK: {
      ULONG kind, id;
      {
        Lock lock(WS().lock);
        Window* w = FindWindow(window);
        ButtonState* b = w ? w->As<ButtonState>() : nullptr;
        // A disabled window, or one that is not a button, ignores the click.
        if (!b || !w->enabled) return 0;
        kind = w->style & BS_PRIMARYSTYLES;
        id = w->id;
        // Only the auto kinds change their own state here; a plain checkbox or radio button keeps
        // its state.
        if (kind == BS_AUTOCHECKBOX) b->checked = !b->checked;
        if (kind == BS_AUTORADIOBUTTON) {
          b->checked = 1;
          UncheckGroupSiblings(w);
        }
      }
      // A push button posts WM_COMMAND with its id, so the owner handles it later from its queue
      // and the presenter is not told. Every other kind notifies and then sends BN_CLICKED
      // synchronously.
      if (kind == BS_PUSHBUTTON) {
        HWND owner = WinQueryWindow(window, QW_OWNER);
        WinPostMsg(owner, WM_COMMAND, static_cast<MPARAM>(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
      } else {
        NotifyChanged(window);
        SendToOwner(window, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), window);
      }
      return 0;
    }
    default:
      return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

static MRESULT EntryFieldProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == EM_SETTEXTLIMIT) {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    EntryFieldState* e = w ? w->As<EntryFieldState>() : nullptr;
    if (!e) return FALSE;
    e->textLimit = SHORT1FROMMP(mp1);
    // Lowering the limit truncates the existing text; for example, a limit of 5 turns abcdefgh
    // into abcde.
    if (w->text.size() > e->textLimit) w->text.resize(e->textLimit);
    return TRUE;
  }
  if (msg == EM_QUERYTEXTLIMIT) {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    EntryFieldState* e = w ? w->As<EntryFieldState>() : nullptr;
    return e ? e->textLimit : 0;
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

// List boxes and the list of a drop-down combination box.
static MRESULT ListProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  bool combo;
  ULONG id;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    ListState* list = w ? w->As<ListState>() : nullptr;
    if (!list) return 0;
    combo = w->cls == WC_COMBOBOX;
    id = w->id;
    auto& items = list->items;
    LONG count = static_cast<LONG>(items.size());
    switch (msg) {
      case LM_QUERYITEMCOUNT: return count;
      case LM_INSERTITEM: {
        // Indexes arrive as signed shorts, so negative codes stay negative.
        LONG at = static_cast<LONG>(static_cast<int16_t>(SHORT1FROMMP(mp1)));
        const char* text = PVOIDFROMMP<const char>(mp2);
        if (at < 0 || at > count) at = count;  // LIT_END and the sorted forms append
        items.insert(items.begin() + at, text ? text : "");
        // Keeps the selection on the same item, so selection 2 with an insert at 1 becomes 3. The
        // index actually used is returned.
        if (list->selection >= at) ++list->selection;
        return at;
      }
      case LM_DELETEITEM: {
        LONG at = static_cast<int16_t>(SHORT1FROMMP(mp1));
        // An out-of-range index deletes nothing and returns the unchanged count; otherwise the new
        // count is returned.
        if (at < 0 || at >= count) return count;
        items.erase(items.begin() + at);
        // Deleting the selected item clears the selection, and deleting an item before it shifts
        // the selection down by one.
        if (list->selection == at) list->selection = LIT_NONE;
        else if (list->selection > at) --list->selection;
        return count - 1;
      }
      case LM_DELETEALL:
        items.clear();
        list->selection = LIT_NONE;
        // A combination box also clears its entry text.
        if (combo) w->text.clear();
        return TRUE;
      case LM_QUERYSELECTION: return list->selection;
      case LM_QUERYITEMTEXTLENGTH: {
        LONG at = static_cast<int16_t>(SHORT1FROMMP(mp1));
        return at >= 0 && at < count ? static_cast<LONG>(items[at].size()) : LIT_NONE;
      }
      case LM_QUERYITEMTEXT: {
        LONG at = static_cast<int16_t>(SHORT1FROMMP(mp1));
        // room counts the terminator, so the item hello with room 4 copies hel and returns 3.
        size_t room = SHORT2FROMMP(mp1);
        char* buffer = PVOIDFROMMP<char>(mp2);
        if (!buffer || room == 0) return 0;
        buffer[0] = '\0';
        // An out-of-range index leaves an empty string and returns 0.
        if (at < 0 || at >= count) return 0;
        size_t n = std::min(items[at].size(), room - 1);
        std::memcpy(buffer, items[at].data(), n);
        buffer[n] = '\0';
        return static_cast<MRESULT>(n);
      }
      case LM_SETITEMTEXT: {
        LONG at = static_cast<int16_t>(SHORT1FROMMP(mp1));
        const char* text = PVOIDFROMMP<const char>(mp2);
        if (at < 0 || at >= count) return FALSE;
        items[at] = text ? text : "";
        return TRUE;
      }
      case LM_SELECTITEM: {
        LONG at = static_cast<int16_t>(SHORT1FROMMP(mp1));
        if (at < 0 || at >= count) return FALSE;
        // A zero mp2 deselects only when that item is the selected one, and it returns without
        // notifying.
        if (!mp2) {
          if (list->selection == at) list->selection = LIT_NONE;
          return TRUE;
        }
        list->selection = at;
        // A combination box shows the chosen item as its text.
        if (combo) w->text = items[at];
        break;  // notify below, without the lock
      }
      default:
        lock.unlock();
        return WinDefWindowProc(window, msg, mp1, mp2);
    }
  }
  // A selection: the owner hears of it at once, the way a click would tell it.
  NotifyChanged(window);
  // Only a selection reaches this point, and a combination box sends CBN_LBSELECT before
  // CBN_EFCHANGE.
  if (combo) {
    SendToOwner(window, WM_CONTROL, MPFROM2SHORT(id, CBN_LBSELECT), window);
    SendToOwner(window, WM_CONTROL, MPFROM2SHORT(id, CBN_EFCHANGE), window);
  } else {
    SendToOwner(window, WM_CONTROL, MPFROM2SHORT(id, 1 /* LN_SELECT */), window);
  }
  return TRUE;
}

static MRESULT MleProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ULONG imported = 0;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    MleState* mle = w ? w->As<MleState>() : nullptr;
    if (!mle) return 0;
    switch (msg) {
      case MLM_SETIMPORTEXPORT:
        // Keeps the caller's pointer and size, and MLM_IMPORT reads from that buffer later.
        mle->importBuffer = PVOIDFROMMP<char>(mp1);
        mle->importSize = static_cast<ULONG>(mp2);
        return TRUE;
      case MLM_IMPORT: {
        IPT* point = PVOIDFROMMP<IPT>(mp1);
        // Imports the lesser of the requested count and the stored size at *point, and appends
        // when point is null or outside the text. For example, text abc, point 1, buffer XY and
        // count 2 give aXYbc and leave point at 3. Returns the count, or 0 without notifying.
        ULONG count = std::min<ULONG>(static_cast<ULONG>(mp2), mle->importSize);
        if (!mle->importBuffer || count == 0) return 0;
        LONG length = static_cast<LONG>(w->text.size());
        LONG at = point && *point >= 0 && *point <= length ? *point : length;
        w->text.insert(static_cast<size_t>(at), mle->importBuffer, count);
        if (point) *point = at + static_cast<LONG>(count);
        imported = count;
        break;
      }
      case MLM_QUERYTEXTLENGTH: return static_cast<MRESULT>(w->text.size());
      case MLM_SETREADONLY: {
        bool was = mle->readOnly;
        mle->readOnly = mp1 != 0;
        // Returns the previous read-only state.
        return was;
      }
      case MLM_QUERYREADONLY: return mle->readOnly;
      case MLM_SETTEXTLIMIT:
      // Accepted, with no effect.
      case MLM_RESETUNDO: return TRUE;
      default:
        lock.unlock();
        return WinDefWindowProc(window, msg, mp1, mp2);
    }
  }
  NotifyChanged(window);
  return static_cast<MRESULT>(imported);
}

static MRESULT SliderProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != SLM_QUERYSLIDERINFO && msg != SLM_SETSLIDERINFO)
    return WinDefWindowProc(window, msg, mp1, mp2);
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    SliderState* slider = w ? w->As<SliderState>() : nullptr;
    if (!slider || SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return 0;
    // The arm travels over the width left after its own width, and never below 0; a cx of 110
    // gives a range of 100.
    LONG range = std::max<LONG>(w->cx - kSliderArmWidth, 0);
    // Only the arm position is handled. The query packs the arm into the low short and the range
    // into the high short.
    if (msg == SLM_QUERYSLIDERINFO)
      return MRFROM2SHORT(static_cast<USHORT>(slider->arm), static_cast<USHORT>(range));
    // -1 is "before the first pel": the arm rests at the shaft's start.
    slider->arm = std::clamp<LONG>(static_cast<LONG>(mp2), -1, range);
  }
  NotifyChanged(window);
  return TRUE;
}

static MRESULT FrameProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CLOSE) {
    // A frame hands WM_CLOSE to its client if it has one; without a client, the default procedure
    // posts WM_QUIT.
    if (HWND client = WinWindowFromID(window, FID_CLIENT)) return WinSendMsg(client, msg, mp1, mp2);
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

static MRESULT PlainProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(window, msg, mp1, mp2);
}

// Maps a class name to its procedure by exact string match. Combination boxes and list boxes share
// ListProc, and statics and title bars get only default handling.
PFNWP BuiltinClassProc(const std::string& cls) {
  if (cls == WC_BUTTON) return ButtonProc;
  if (cls == WC_ENTRYFIELD) return EntryFieldProc;
  if (cls == WC_COMBOBOX || cls == WC_LISTBOX) return ListProc;
  if (cls == WC_MLE) return MleProc;
  if (cls == WC_SLIDER) return SliderProc;
  if (cls == WC_CONTAINER) return ContainerProc;
  if (cls == WC_FRAME) return FrameProc;
  if (cls == WC_STATIC || cls == WC_TITLEBAR) return PlainProc;
  return nullptr;
}

MRESULT WinDefWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM) {
  switch (msg) {
    case WM_CLOSE:
      // WM_QUIT is posted to the closing window itself.
      WinPostMsg(window, WM_QUIT, 0, 0);
      return 0;
    case WM_SETICON: {
      Lock lock(WS().lock);
      // Stores the icon handle on the window. An unknown window is ignored, but the call still
      // returns TRUE.
      if (Window* w = FindWindow(window)) w->icon = static_cast<HPOINTER>(mp1);
      return TRUE;
    }
    default:
      // Every other message is ignored and returns 0.
      return 0;
  }
}
