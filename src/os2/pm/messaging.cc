// Queues, sent and posted messages, and the modal loop.
//
// One lock and one condition variable serve every thread: the model has a
// handful of threads, and a single wake-up source leaves no wake-up to lose.
// A cross-thread send parks the message in the owner's queue and waits, and
// while it waits the sender handles whatever is sent to its own windows, so
// two threads sending to each other never deadlock.
#include "os2/pm/message_loop.h"
#include "os2/pm/presenter_link.h"
#include "os2/pm/window_state.h"

HAB WinInitialize(ULONG) {
  ChoosePresenterOnce();
  return 1;
}
BOOL WinTerminate(HAB) { return TRUE; }

HMQ WinCreateMsgQueue(HAB, LONG) {
  ChoosePresenterOnce();
  Lock lock(WS().lock);
  return ThreadQueue(true)->handle;
}

BOOL WinDestroyMsgQueue(HMQ queue) {
  std::vector<HWND> mine;
  {
    Lock lock(WS().lock);
    Queue* q = ThreadQueue(false);
    if (!q || q->handle != queue) return FALSE;
    for (HWND h : WS().order) {
      Window* w = FindWindow(h);
      if (w && w->queue == q && (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT))
        mine.push_back(h);
    }
  }
  for (HWND h : mine) WinDestroyWindow(h);
  Lock lock(WS().lock);
  Queue* q = ThreadQueue(false);
  if (!q) return FALSE;
  for (SentMessage* m : q->sent) m->done = true;  // their senders must not wait forever
  for (auto& [h, w] : WS().windows)
    if (w->queue == q) w->queue = nullptr;
  WS().queues.erase(q->thread);
  WS().changed.notify_all();
  return TRUE;
}

MRESULT CallWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc;
  {
    Lock lock(WS().lock);
    Window* w = FindWindow(window);
    if (!w || !w->proc) return 0;
    proc = w->proc;
  }
  return proc(window, msg, mp1, mp2);
}

// Handles every message other threads have sent to the calling thread.
static bool DrainSentMessages(Lock& lock, Queue* q) {
  bool any = false;
  while (q && !q->sent.empty()) {
    SentMessage* m = q->sent.front();
    q->sent.pop_front();
    lock.unlock();
    MRESULT r = CallWindowProc(m->hwnd, m->msg, m->mp1, m->mp2);
    lock.lock();
    m->result = r;
    m->done = true;
    WS().changed.notify_all();
    any = true;
    q = ThreadQueue(false);  // a procedure may have destroyed the queue
  }
  return any;
}

MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto& ws = WS();
  Lock lock(ws.lock);
  Window* w = FindWindow(window);
  if (!w) return 0;
  Queue* target = w->queue;
  Queue* mine = ThreadQueue(false);
  if (!target || target->thread == std::this_thread::get_id()) {
    lock.unlock();
    return CallWindowProc(window, message, mp1, mp2);
  }
  SentMessage m{window, message, mp1, mp2};
  target->sent.push_back(&m);
  ws.changed.notify_all();
  if (Presenter* p = ws.presenter) {
    lock.unlock();
    p->Wake();
    lock.lock();
  }
  while (!m.done) {
    mine = ThreadQueue(false);
    if (mine && !mine->sent.empty()) {
      DrainSentMessages(lock, mine);
      continue;
    }
    ws.changed.wait(lock);
  }
  return m.result;
}

BOOL WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto& ws = WS();
  Lock lock(ws.lock);
  Window* w = FindWindow(window);
  if (!w || !w->queue) return FALSE;
  w->queue->posted.push_back(QMSG{window, message, mp1, mp2});
  ws.changed.notify_all();
  Presenter* p = ws.presenter;
  lock.unlock();
  if (p) p->Wake();
  return TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* msg) {
  if (!msg) return 0;
  return CallWindowProc(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
}

// The newest visible frame of the calling thread: what a non-modal loop
// shows and what the presenter may act on.
static HWND NewestFrame(Queue* q) {
  auto& order = WS().order;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = FindWindow(*it);
    if (w && w->queue == q && w->parent == HWND_DESKTOP && IsShown(w)) return *it;
  }
  return 0;
}

// Waits for work on the calling thread: handles sent messages, returns a
// posted one in *out, or returns false when `finished` says so. Asks the
// presenter once per quiet spell.
template <typename Finished>
static bool NextPosted(Finished finished, QMSG* out) {
  auto& ws = WS();
  Lock lock(ws.lock);
  bool askPresenter = true;
  for (;;) {
    Queue* q = ThreadQueue(true);
    if (DrainSentMessages(lock, q)) {
      askPresenter = true;
      continue;
    }
    if (finished()) return false;
    if (!q->posted.empty()) {
      *out = q->posted.front();
      q->posted.pop_front();
      return true;
    }
    if (askPresenter && ws.presenter) {
      askPresenter = false;
      Presenter* p = ws.presenter;
      HWND active = q->modalStack.empty() ? NewestFrame(q) : q->modalStack.back();
      lock.unlock();
      bool acted = active && p->Idle(active);
      lock.lock();
      if (acted) askPresenter = true;
      continue;
    }
    ws.changed.wait(lock);
  }
}

BOOL WinGetMsg(HAB, QMSG* msg, HWND, ULONG, ULONG) {
  QMSG m{};
  NextPosted([] { return false; }, &m);
  if (msg) *msg = m;
  return m.msg != WM_QUIT;
}

ULONG RunModalLoop(HWND window) {
  auto& ws = WS();
  {
    Lock lock(ws.lock);
    ThreadQueue(true)->modalStack.push_back(window);
  }
  std::vector<QMSG> quits;
  QMSG m;
  auto finished = [window] {
    Window* w = FindWindow(window);
    return !w || w->dismissed;
  };
  while (NextPosted(finished, &m)) {
    if (m.msg == WM_QUIT) {
      quits.push_back(m);  // belongs to the loop outside this dialog
      continue;
    }
    WinDispatchMsg(0, &m);
  }
  Lock lock(ws.lock);
  Queue* q = ThreadQueue(true);
  if (!q->modalStack.empty() && q->modalStack.back() == window) q->modalStack.pop_back();
  for (auto& quit : quits) q->posted.push_back(quit);
  Window* w = FindWindow(window);
  return w ? w->result : DID_ERROR;
}

HWND ActiveModalWindow() {
  Lock lock(WS().lock);
  Queue* q = ThreadQueue(false);
  return q && !q->modalStack.empty() ? q->modalStack.back() : 0;
}
