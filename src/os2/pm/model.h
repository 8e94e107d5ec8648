// What presenters and tests may read of the window model, and the input a
// person gives (clicks, typing, selecting, opening, closing).
#pragma once
#include <string>
#include <vector>

#include "os2/window.h"

struct WindowInfo {
  HWND handle = 0, parent = 0, owner = 0;
  ULONG id = 0;
  std::string className;
  ULONG style = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
  std::string font;
  bool enabled = true;
  bool visible = false;  // own flag and every parent shown, not parked
  bool isDialog = false;
  bool isMessageBox = false;
  ULONG templateId = 0;     // dialogs: resource id
  ULONG messageBoxStyle = 0;
  HPOINTER icon = 0;
  int checked = 0;
  ULONG textLimit = 0;
  std::vector<std::string> items;  // list entries, container record names
  std::vector<ULONG> itemIcons;    // container records: icon resource id, 0 for none
  LONG selection = -1;
  LONG armPosition = 0;     // slider: pels
  LONG rangePels = 0;
  ULONG columns = 0;        // container columns
  ULONG containerView = 0;
  ULONG bitmapId = 0;       // SS_BITMAP statics
};

// The static text inside a message box.
constexpr ULONG kMessageBoxTextId = 0xFFF0;

bool QueryWindowInfo(HWND window, WindowInfo* info);
std::vector<HWND> ChildWindows(HWND parent);  // creation order
// Top of the calling thread's modal stack (0 when none).
HWND ActiveModalWindow();

// Input as a person gives it; false when the control cannot take it
// (unknown, disabled, hidden or of the wrong kind).
bool ClickControl(HWND control);
bool TypeText(HWND entryField, const char* text);
bool SelectItem(HWND list, LONG index);
bool OpenRecord(HWND container, const char* name);
bool PressEnter(HWND dialog);   // the default push button
bool PressEscape(HWND dialog);  // DID_CANCEL command
bool RequestClose(HWND window);

// Told of each input call above before it is carried out, on the calling
// thread, so a run log or an answer recorder sees what a person did whatever
// presenter took the input. `text` is the typed text or record name.
enum class InputKind { Click, Type, Select, Open, Enter, Escape, Close };
using InputObserver = void (*)(InputKind kind, HWND window, const char* text, LONG index);
void SetInputObserver(InputObserver observer);

void SetSystemValue(LONG index, LONG value);
// Destroys every window and queue state (tests, between cases).
void ResetWindowSystem();
