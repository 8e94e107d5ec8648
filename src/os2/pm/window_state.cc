// The model's one place of state, its lookups and its reset.
#include "os2/pm/window_state.h"

WindowSystem& WS() {
  static WindowSystem* system = new WindowSystem;  // never destroyed: threads may outlive main
  return *system;
}

Window* FindWindow(HWND handle) {
  auto& ws = WS();
  auto it = ws.windows.find(handle);
  return it == ws.windows.end() ? nullptr : it->second.get();
}

// Looks up the calling thread's queue by its std::thread id. With create set, a thread without one
// gets a new queue whose handle is taken from nextQueue, so handles count up from 1 and are not
// handed out twice before a reset. The caller holds the lock.
Queue* ThreadQueue(bool create) {
  auto& ws = WS();
  auto id = std::this_thread::get_id();
  auto it = ws.queues.find(id);
  if (it != ws.queues.end()) return it->second.get();
  if (!create) return nullptr;
  auto q = std::make_unique<Queue>();
  q->handle = ws.nextQueue++;
  q->thread = id;
  Queue* raw = q.get();
  ws.queues[id] = std::move(q);
  return raw;
}

// Walks up the parent chain. A window counts as shown only when it and every ancestor up to
// HWND_DESKTOP carry WS_VISIBLE. A chain that ends at HWND_OBJECT, at 0, or at a handle no longer
// in the map yields false.
bool IsShown(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->parent == HWND_DESKTOP) return true;
    if (w->parent == HWND_OBJECT || w->parent == 0) return false;
    w = FindWindow(w->parent);
  }
  return false;
}

void SetLastError(ULONG code) {
  if (Queue* q = ThreadQueue(false)) q->lastError = code;
}

// Reads and clears the calling thread's last error, so a second call returns 0. A thread that
// never got a queue always reads 0. It takes the lock itself, whereas SetLastError expects it
// held.
ULONG WinGetLastError(HAB) {
  Lock lock(WS().lock);
  Queue* q = ThreadQueue(false);
  ULONG code = q ? q->lastError : 0;
  if (q) q->lastError = 0;
  return code;
}

void ResetWindowSystem() {
  auto& ws = WS();
  Lock lock(ws.lock);
  ws.windows.clear();  // each takes its container records with it
  ws.order.clear();
  for (auto& [id, q] : ws.queues)
    for (SentMessage* m : q->sent) m->done = true;  // nobody will handle them now
  ws.queues.clear();
  ws.classes.clear();
  ws.sysValues.clear();
  ws.extraTemplates.clear();
  ws.pointers.clear();
  ws.presenter = nullptr;
  ws.presenterChosen = true;
  ws.changed.notify_all();
}
