// The model's one place of state, lookups, notifications and reset.
#include "os2/pm/core.h"

#include <cstdlib>

WindowSystem& WS() {
  static WindowSystem* system = new WindowSystem;  // never destroyed: threads may outlive main
  return *system;
}

// Needs the lock held, and an unknown handle gives nullptr.
Window* FindWindow(HWND handle) {
  auto& ws = WS();
  auto it = ws.windows.find(handle);
  return it == ws.windows.end() ? nullptr : it->second.get();
}

// Each thread has one queue, keyed by its thread id. With create false, a thread without a queue
// gets nullptr; otherwise a new queue is numbered from nextQueue, which starts at 1.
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

// Walks up the parent chain, and every window on the way needs WS_VISIBLE. Reaching the desktop
// gives true, while an object-window parent, a parent of 0 or an unknown handle gives false.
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
  // A thread without a queue drops the code.
  if (Queue* q = ThreadQueue(false)) q->lastError = code;
}

ULONG WinGetLastError(HAB) {
  Lock lock(WS().lock);
  Queue* q = ThreadQueue(false);
  ULONG code = q ? q->lastError : 0;
  // Reading the error clears it, so a second call returns 0 until a new error is set.
  if (q) q->lastError = 0;
  return code;
}

// Reads the pointer under the lock, but the Notify functions call the presenter after the lock is
// released.
static Presenter* PresenterNow() {
  Lock lock(WS().lock);
  return WS().presenter;
}
void NotifyChanged(HWND window) {
  if (Presenter* p = PresenterNow()) p->Changed(window);
}
void NotifyOpened(HWND window) {
  if (Presenter* p = PresenterNow()) p->Opened(window);
}
void NotifyClosed(HWND window) {
  if (Presenter* p = PresenterNow()) p->Closed(window);
}

void SetPresenter(Presenter* presenter) {
  Lock lock(WS().lock);
  WS().presenter = presenter;
  // Marking the presenter as chosen keeps ChoosePresenterOnce from replacing it with the
  // factory's.
  WS().presenterChosen = true;
}
Presenter* CurrentPresenter() { return PresenterNow(); }

void SetPresenterFactory(PresenterFactory factory) {
  Lock lock(WS().lock);
  WS().presenterFactory = factory;
}

void ChoosePresenterOnce() {
  PresenterFactory factory;
  {
    Lock lock(WS().lock);
    // The flag is set before the factory runs, so a second caller returns at once, even while the
    // presenter is still null.
    if (WS().presenterChosen) return;
    WS().presenterChosen = true;
    factory = WS().presenterFactory;
  }
  // The factory runs without the lock: it may print, read files or end the
  // process, and none of that may happen inside the model.
  Presenter* p = factory ? factory() : nullptr;
  Lock lock(WS().lock);
  WS().presenter = p;
}

void SetSystemValue(LONG index, LONG value) {
  Lock lock(WS().lock);
  WS().sysValues[index] = value;
}

LONG WinQuerySysValue(HWND, LONG index) {
  Lock lock(WS().lock);
  auto& values = WS().sysValues;
  auto it = values.find(index);
  // Values stored by SetSystemValue take precedence over the built-in defaults.
  if (it != values.end()) return it->second;
  switch (index) {
    case SV_CXSCREEN: return 1024;
    case SV_CYSCREEN: return 768;
    case SV_CYTITLEBAR: return 20;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return 4;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return 3;
    default: return 0;
  }
}

namespace {
// Set once at start-up, before any thread but the first runs, and read-only after.
ProgramResources programResources;
}  // namespace

void SetProgramResources(ProgramResources resources) { programResources = resources; }
const DialogTemplate* FindProgramDialog(ULONG id) {
  return programResources.dialog ? programResources.dialog(id) : nullptr;
}
const Image* FindProgramImage(ULONG id) {
  return programResources.image ? programResources.image(id) : nullptr;
}

void RegisterDialogTemplate(const DialogTemplate* dialog) {
  Lock lock(WS().lock);
  WS().extraTemplates[dialog->id] = dialog;
}

const DialogTemplate* FindDialogTemplate(ULONG id) {
  {
    Lock lock(WS().lock);
    auto it = WS().extraTemplates.find(id);
    // Registered templates take precedence over the program's, and the lock is released before the
    // program lookup.
    if (it != WS().extraTemplates.end()) return it->second;
  }
  return FindProgramDialog(id);
}

void ResetWindowSystem() {
  auto& ws = WS();
  Lock lock(ws.lock);
  // FreeContainer runs for every window before the window map is cleared.
  for (auto& [handle, w] : ws.windows) FreeContainer(w.get());
  ws.windows.clear();
  ws.order.clear();
  for (auto& [id, q] : ws.queues)
    for (SentMessage* m : q->sent) m->done = true;  // nobody will handle them now
  ws.queues.clear();
  ws.classes.clear();
  ws.sysValues.clear();
  ws.extraTemplates.clear();
  ws.pointers.clear();
  ws.presenter = nullptr;
  // Left true so that no factory runs after a reset; threads waiting on changed are woken to see
  // the empty model.
  ws.presenterChosen = true;
  ws.changed.notify_all();
}
