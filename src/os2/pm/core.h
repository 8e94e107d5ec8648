// Inside the window model: windows, queues and the one lock that guards
// them. Window procedures always run without the lock, so they may call
// back into the model freely.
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
  // Dialogs and message boxes.
  bool isDialog = false, isMessageBox = false;
  ULONG templateId = 0, messageBoxStyle = 0;
  bool dismissed = false;
  bool announced = false;  // the presenter has been told it opened
  ULONG result = 0;
  // Buttons, entry fields, lists, multi-line edits, sliders, bitmaps.
  int checked = 0;
  ULONG textLimit = 0;
  std::vector<std::string> items;
  LONG selection = LIT_NONE;
  char* importBuffer = nullptr;
  ULONG importSize = 0;
  bool readOnly = false;
  LONG arm = 0;
  ULONG bitmapId = 0;
  // Containers: records handed out by CM_ALLOCRECORD (we free them), the
  // inserted ones in order, and the columns.
  std::vector<RECORDCORE*> allocated;
  std::vector<RECORDCORE*> records;
  std::vector<FIELDINFO*> fieldsAllocated;
  std::vector<FIELDINFO*> fields;
  CNRINFO cnrInfo{};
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

// Without the lock: run a window's procedure on the calling thread.
MRESULT CallWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
// Handle every message other threads have sent to the calling thread.
bool DrainSentMessages(Lock& lock, Queue* q);
// Notifications for the presenter (call without the lock).
void NotifyChanged(HWND window);
void NotifyOpened(HWND window);
void NotifyClosed(HWND window);
// Hands an input call to the observer set with SetInputObserver.
void ObserveInput(InputKind kind, HWND window, const char* text, LONG index);
// Creates a window with the lock held; returns it, 0 on failure.
HWND CreateWindowLocked(HWND parent, const char* cls, const char* text, ULONG style, LONG x,
                        LONG y, LONG cx, LONG cy, HWND owner, ULONG id, const char* font,
                        ULONG textLimit);
// Control and frame procedures of the built-in classes.
PFNWP BuiltinClassProc(const std::string& cls);
MRESULT ContainerProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
void FreeContainer(Window* w);
// Runs a modal loop on the calling thread until the window is dismissed.
ULONG RunModalLoop(HWND window);
void ChoosePresenterOnce();
