// The window model's shared state: windows, queues, classes and the one lock
// that guards them, with the lookups every part of the model needs. This is
// the bottom of the model: it calls nothing above it, and every other file
// of os2/pm builds on it. Window procedures always run without the lock, so
// they may call back into the model freely.
#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2/pm/model.h"
#include "os2/pm/presenter.h"
#include "os2/pm/resources.h"
#include "os2/pm/window_kinds.h"

struct SentMessage {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  MRESULT result = 0;
  bool done = false;
};

struct Queue {
  HMQ handle = 0;
  std::thread::id thread;
  std::deque<QMSG> posted;
  std::deque<SentMessage*> sent;
  std::vector<HWND> modalStack;
  ULONG lastError = 0;
};

// What every window has; what its kind of control adds is in `kind`.
struct Window {
  HWND handle = 0, parent = 0, owner = 0;
  ULONG id = 0;
  std::string cls;
  ULONG style = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::string font;
  bool enabled = true;
  PFNWP proc = nullptr;
  Queue* queue = nullptr;
  std::vector<ULONG> words;
  HPOINTER icon = 0;
  // Any window may run a modal loop or be shown on the desktop.
  bool announced = false;  // the presenter has been told it opened
  bool dismissed = false;
  ULONG result = 0;
  ControlState kind;

  // This window's control state, or nullptr when it is of another kind.
  template <typename Kind>
  Kind* As() {
    return std::get_if<Kind>(&kind);
  }
  template <typename Kind>
  const Kind* As() const {
    return std::get_if<Kind>(&kind);
  }
};

struct WindowClass {
  PFNWP proc;
  ULONG style;
  ULONG words;
};

struct WindowSystem {
  std::mutex lock;
  std::condition_variable changed;
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order, for children and frames
  std::map<std::thread::id, std::unique_ptr<Queue>> queues;
  std::map<std::string, WindowClass> classes;
  std::map<LONG, LONG> sysValues;
  std::map<ULONG, const DialogTemplate*> extraTemplates;
  std::map<HPOINTER, ULONG> pointers;
  HWND nextHandle = 0x10000;
  HPOINTER nextPointer = 0x20000;
  ULONG nextQueue = 1;
  Presenter* presenter = nullptr;
  PresenterFactory presenterFactory = nullptr;
  bool presenterChosen = false;
};

WindowSystem& WS();
using Lock = std::unique_lock<std::mutex>;

// With the lock held.
Window* FindWindow(HWND handle);
Queue* ThreadQueue(bool create);
bool IsShown(const Window* w);
void SetLastError(ULONG code);
