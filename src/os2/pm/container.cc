// The container control in the form the pages use: records in insertion
// order, detail columns, the view attributes, and the "enter" notification.
// Records come from CM_ALLOCRECORD and stay ours to free; the texts they
// point at belong to whoever filled them.
#include <algorithm>
#include <cstdlib>

#include "os2/pm/core.h"

void FreeContainer(Window* w) {
  for (RECORDCORE* r : w->allocated) std::free(r);
  for (FIELDINFO* f : w->fieldsAllocated) std::free(f);
  w->allocated.clear();
  w->records.clear();
  w->fieldsAllocated.clear();
  w->fields.clear();
}

MRESULT ContainerProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  bool changed = false;
  MRESULT result = 0;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w) return 0;
    switch (msg) {
      case CM_ALLOCRECORD: {
        ULONG extra = static_cast<ULONG>(mp1);
        ULONG count = SHORT1FROMMP(mp2);
        if (count == 0 || extra > 0x10000) return 0;
        RECORDCORE* first = nullptr;
        RECORDCORE** link = &first;
        for (ULONG i = 0; i < count; ++i) {
          auto* r = static_cast<RECORDCORE*>(std::calloc(1, sizeof(RECORDCORE) + extra));
          if (!r) break;
          r->cb = sizeof(RECORDCORE);
          w->allocated.push_back(r);
          *link = r;
          link = &r->preccNextRecord;
        }
        return reinterpret_cast<MRESULT>(first);
      }
      case CM_INSERTRECORD: {
        auto* r = PVOIDFROMMP<RECORDCORE>(mp1);
        auto* how = PVOIDFROMMP<RECORDINSERT>(mp2);
        if (!r || !how) return 0;
        std::vector<RECORDCORE*> batch;
        for (ULONG i = 0; r && i < std::max<ULONG>(how->cRecordsInsert, 1); ++i, r = r->preccNextRecord) {
          if (std::find(w->allocated.begin(), w->allocated.end(), r) == w->allocated.end()) break;
          if (std::find(w->records.begin(), w->records.end(), r) != w->records.end()) break;
          batch.push_back(r);
        }
        auto at = how->pRecordOrder == CMA_FIRST ? w->records.begin() : w->records.end();
        w->records.insert(at, batch.begin(), batch.end());
        changed = true;
        result = static_cast<MRESULT>(w->records.size());
        break;
      }
      case CM_REMOVERECORD: {
        auto** list = PVOIDFROMMP<RECORDCORE*>(mp1);
        USHORT count = SHORT1FROMMP(mp2);
        bool release = SHORT2FROMMP(mp2) & CMA_FREE;
        std::vector<RECORDCORE*> gone;
        if (count == 0) gone = w->records;
        else if (list) gone.assign(list, list + count);
        for (RECORDCORE* r : gone) {
          auto it = std::find(w->records.begin(), w->records.end(), r);
          if (it == w->records.end()) continue;
          w->records.erase(it);
          if (release) {
            w->allocated.erase(std::remove(w->allocated.begin(), w->allocated.end(), r),
                               w->allocated.end());
            std::free(r);
          }
        }
        changed = true;
        result = static_cast<MRESULT>(w->records.size());
        break;
      }
      case CM_FREERECORD: {
        auto** list = PVOIDFROMMP<RECORDCORE*>(mp1);
        USHORT count = SHORT1FROMMP(mp2);
        for (USHORT i = 0; list && i < count; ++i) {
          RECORDCORE* r = list[i];
          if (std::find(w->records.begin(), w->records.end(), r) != w->records.end()) return FALSE;
          auto it = std::find(w->allocated.begin(), w->allocated.end(), r);
          if (it == w->allocated.end()) return FALSE;
          w->allocated.erase(it);
          std::free(r);
        }
        return TRUE;
      }
      case CM_ALLOCDETAILFIELDINFO: {
        ULONG count = SHORT1FROMMP(mp1);
        FIELDINFO* first = nullptr;
        FIELDINFO** link = &first;
        for (ULONG i = 0; i < count; ++i) {
          auto* f = static_cast<FIELDINFO*>(std::calloc(1, sizeof(FIELDINFO)));
          if (!f) break;
          f->cb = sizeof(FIELDINFO);
          w->fieldsAllocated.push_back(f);
          *link = f;
          link = &f->pNextFieldInfo;
        }
        return reinterpret_cast<MRESULT>(first);
      }
      case CM_INSERTDETAILFIELDINFO: {
        auto* f = PVOIDFROMMP<FIELDINFO>(mp1);
        auto* how = PVOIDFROMMP<FIELDINFOINSERT>(mp2);
        if (!f || !how) return 0;
        std::vector<FIELDINFO*> batch;
        for (ULONG i = 0; f && i < std::max<ULONG>(how->cFieldInfoInsert, 1); ++i, f = f->pNextFieldInfo) {
          if (std::find(w->fieldsAllocated.begin(), w->fieldsAllocated.end(), f) ==
              w->fieldsAllocated.end())
            break;
          batch.push_back(f);
        }
        auto at = how->pFieldInfoOrder == CMA_FIRST ? w->fields.begin() : w->fields.end();
        w->fields.insert(at, batch.begin(), batch.end());
        changed = how->fInvalidateFieldInfo;
        result = static_cast<MRESULT>(w->fields.size());
        break;
      }
      case CM_SETCNRINFO: {
        auto* info = PVOIDFROMMP<CNRINFO>(mp1);
        if (!info) return FALSE;
        ULONG what = static_cast<ULONG>(mp2);
        if (what & CMA_FLWINDOWATTR) w->cnrInfo.flWindowAttr = info->flWindowAttr;
        if (what & CMA_SLBITMAPORICON) w->cnrInfo.slBitmapOrIcon = info->slBitmapOrIcon;
        changed = true;
        result = TRUE;
        break;
      }
      case CM_QUERYCNRINFO: {
        auto* info = PVOIDFROMMP<CNRINFO>(mp1);
        if (!info) return 0;
        *info = w->cnrInfo;
        info->cb = sizeof(CNRINFO);
        return sizeof(CNRINFO);
      }
      case CM_QUERYRECORDCOUNT: return static_cast<MRESULT>(w->records.size());
      default:
        lock.unlock();
        return WinDefWindowProc(window, msg, mp1, mp2);
    }
  }
  if (changed) NotifyChanged(window);
  return result;
}

bool OpenRecord(HWND container, const char* name) {
  NOTIFYRECORDENTER note{container, 0, nullptr};
  bool observed = false;
  ULONG id;
  HWND owner;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(container);
    if (!w || w->cls != WC_CONTAINER || !w->enabled || !IsShown(w) || !name) return false;
    for (RECORDCORE* r : w->records)
      if (r->pszName && std::string(r->pszName) == name) {
        note.pRecord = r;
        break;
      }
    if (!note.pRecord) return false;
    id = w->id;
    observed = true;
    owner = w->owner;
  }
  if (observed) ObserveInput(InputKind::Open, container, name, 0);
  WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, CN_ENTER), reinterpret_cast<MPARAM>(&note));
  return true;
}
