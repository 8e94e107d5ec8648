// The container control in the form the pages use: records in insertion
// order, detail columns, the view attributes, and the "enter" notification.
// The blocks behind records and columns belong to the window's
// ContainerState (container_records.cc).
#include <algorithm>

#include "os2/pm/control_procs.h"
#include "os2/pm/presenter_link.h"
#include "os2/pm/window_state.h"

// Each message is handled under the model lock against the window's ContainerState, and a handle
// that is not a container returns 0. Cases that change records, columns or view attributes set
// changed and break, so the presenter is told only after the lock is released. Cases that only
// read or allocate return at once, with no notification.
MRESULT ContainerProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  bool changed = false;
  MRESULT result = 0;
  {
    Lock lock(WS().lock);
    Window* cnr = FindWindow(window);
    ContainerState* c = cnr ? cnr->As<ContainerState>() : nullptr;
    if (!c) return 0;
    switch (msg) {
      case CM_ALLOCRECORD: {
        ULONG extra = static_cast<ULONG>(mp1);
        ULONG count = SHORT1FROMMP(mp2);
        // A zero count, or more than 0x10000 extra bytes per record, yields no chain at all.
        if (count == 0 || extra > 0x10000) return 0;
        return reinterpret_cast<MRESULT>(c->AllocateRecords(count, extra));
      }
      case CM_INSERTRECORD: {
        auto* r = PVOIDFROMMP<RECORDCORE>(mp1);
        auto* how = PVOIDFROMMP<RECORDINSERT>(mp2);
        if (!r || !how) return 0;
        std::vector<RECORDCORE*> batch;
        // Walks the caller's chain for cRecordsInsert records, taking 0 as 1, and stops early at a
        // block this container did not hand out or at one already inserted. For example, a chain
        // of three with cRecordsInsert 2 inserts the first two.
        for (ULONG i = 0; r && i < std::max<ULONG>(how->cRecordsInsert, 1); ++i, r = r->preccNextRecord) {
          if (!c->Allocated(r)) break;
          if (std::find(c->records.begin(), c->records.end(), r) != c->records.end()) break;
          batch.push_back(r);
        }
        // Any order other than CMA_FIRST appends, and the batch keeps its chain order either way.
        auto at = how->pRecordOrder == CMA_FIRST ? c->records.begin() : c->records.end();
        c->records.insert(at, batch.begin(), batch.end());
        // Set even when the batch is empty, so the presenter is still told.
        changed = true;
        result = static_cast<MRESULT>(c->records.size());
        break;
      }
      case CM_REMOVERECORD: {
        auto** list = PVOIDFROMMP<RECORDCORE*>(mp1);
        USHORT count = SHORT1FROMMP(mp2);
        bool release = SHORT2FROMMP(mp2) & CMA_FREE;
        std::vector<RECORDCORE*> gone;
        // A count of 0 removes every inserted record, while a nonzero count with a null list
        // removes nothing.
        if (count == 0) gone = c->records;
        else if (list) gone.assign(list, list + count);
        for (RECORDCORE* r : gone) {
          auto it = std::find(c->records.begin(), c->records.end(), r);
          // Records that are not inserted are skipped, and with CMA_FREE only the records actually
          // removed are freed.
          if (it == c->records.end()) continue;
          c->records.erase(it);
          if (release) c->FreeRecord(r);
        }
        changed = true;
        result = static_cast<MRESULT>(c->records.size());
        break;
      }
      case CM_FREERECORD: {
        auto** list = PVOIDFROMMP<RECORDCORE*>(mp1);
        USHORT count = SHORT1FROMMP(mp2);
        // Stops with FALSE at the first record that is still inserted or was not allocated here;
        // the records before it in the list stay freed.
        for (USHORT i = 0; list && i < count; ++i) {
          RECORDCORE* r = list[i];
          if (std::find(c->records.begin(), c->records.end(), r) != c->records.end()) return FALSE;
          if (!c->FreeRecord(r)) return FALSE;
        }
        return TRUE;
      }
      case CM_ALLOCDETAILFIELDINFO: {
        ULONG count = SHORT1FROMMP(mp1);
        return reinterpret_cast<MRESULT>(c->AllocateFields(count));
      }
      case CM_INSERTDETAILFIELDINFO: {
        auto* f = PVOIDFROMMP<FIELDINFO>(mp1);
        auto* how = PVOIDFROMMP<FIELDINFOINSERT>(mp2);
        if (!f || !how) return 0;
        std::vector<FIELDINFO*> batch;
        // As with records, a cFieldInfoInsert of 0 counts as 1, and the walk stops at the first
        // block AllocateFields did not hand out.
        for (ULONG i = 0; f && i < std::max<ULONG>(how->cFieldInfoInsert, 1); ++i, f = f->pNextFieldInfo) {
          if (!c->Allocated(f)) break;
          batch.push_back(f);
        }
        auto at = how->pFieldInfoOrder == CMA_FIRST ? c->fields.begin() : c->fields.end();
        c->fields.insert(at, batch.begin(), batch.end());
        // Only a nonzero fInvalidateFieldInfo tells the presenter.
        changed = how->fInvalidateFieldInfo;
        result = static_cast<MRESULT>(c->fields.size());
        break;
      }
      case CM_SETCNRINFO: {
        auto* info = PVOIDFROMMP<CNRINFO>(mp1);
        if (!info) return FALSE;
        ULONG what = static_cast<ULONG>(mp2);
        // The bits of mp2 choose which members are copied; the rest keep their current values.
        if (what & CMA_FLWINDOWATTR) c->info.flWindowAttr = info->flWindowAttr;
        if (what & CMA_SLBITMAPORICON) c->info.slBitmapOrIcon = info->slBitmapOrIcon;
        changed = true;
        result = TRUE;
        break;
      }
      case CM_QUERYCNRINFO: {
        auto* info = PVOIDFROMMP<CNRINFO>(mp1);
        if (!info) return 0;
        *info = c->info;
        // cb is written after the copy, so the caller always sees the full structure size.
        info->cb = sizeof(CNRINFO);
        return sizeof(CNRINFO);
      }
      case CM_QUERYRECORDCOUNT: return static_cast<MRESULT>(c->records.size());
      default:
        // The lock is released first because window procedures run without it, and the default
        // procedure may take it again.
        lock.unlock();
        return WinDefWindowProc(window, msg, mp1, mp2);
    }
  }
  if (changed) NotifyChanged(window);
  return result;
}

// Acts out the user opening a record by name. The container must exist, be enabled and be shown up
// to the desktop, and it must hold a record whose pszName equals name; the first match wins.
// Otherwise it returns false and notifies no one.
bool OpenRecord(HWND container, const char* name) {
  NOTIFYRECORDENTER note{container, 0, nullptr};
  bool observed = false;
  ULONG id;
  HWND owner;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(container);
    const ContainerState* c = w ? w->As<ContainerState>() : nullptr;
    if (!c || !w->enabled || !IsShown(w) || !name) return false;
    for (RECORDCORE* r : c->records)
      if (r->pszName && std::string(r->pszName) == name) {
        note.pRecord = r;
        break;
      }
    if (!note.pRecord) return false;
    id = w->id;
    observed = true;
    owner = w->owner;
  }
  // The input is reported outside the lock, before the owner is told.
  if (observed) ObserveInput(InputKind::Open, container, name, 0);
  // The owner gets WM_CONTROL with the container's id and CN_ENTER. note lives on this stack
  // frame, so the synchronous send is what keeps it valid while the handler runs.
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_ENTER), reinterpret_cast<MPARAM>(&note));
  return true;
}
