// One FLTK widget per control of the window model. A widget shows the state
// the model holds (it never keeps its own) and hands what a person does to
// the presenter as an input action; the presenter runs those actions on the
// main thread outside FLTK's event handling, through the model's input calls.
#pragma once
#include <FL/Fl_Widget.H>

#include <functional>

#include "os2/pm/model.h"

namespace gui {

class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void Input(std::function<void()> action) = 0;
};

class Control {
 public:
  explicit Control(HWND h) : hwnd(h) {}
  virtual ~Control() = default;
  virtual Fl_Widget* widget() = 0;
  // Shows the model's state; the window places the widget.
  virtual void Update(const WindowInfo& info) { info_ = info; }
  // What keyboard focus and the operator may do with it.
  virtual bool TakesFocus() const { return false; }
  // The click a person gives with the mouse, Space or the mnemonic.
  virtual void Activate() {}
  // The operator's typing, choosing and opening, as the widget takes them
  // from a person; false when this widget does not take it.
  virtual bool Type(const std::string&) { return false; }
  virtual bool Choose(LONG) { return false; }
  virtual bool OpenNamed(const std::string&) { return false; }
  const WindowInfo& info() const { return info_; }
  // Pels at the top that the frame's title bar covers: texts start below.
  void set_top_inset(int pels) { topInset_ = pels; }
  const HWND hwnd;

 protected:
  WindowInfo info_;
  int topInset_ = 0;
};

// Makes the widget for `info` inside the current FLTK group. The group owns
// it; the returned pointer stays valid until the group is deleted.
Control* MakeControl(const WindowInfo& info, HWND frame, InputSink* sink);

// Warp's title bar (title, window icon, optional close box) and the icon of a
// message box (MB_ICON* in `style`), drawn by our own code.
void DrawTitleBar(int x, int y, int w, int h, const std::string& title, ULONG iconId,
                  bool closeBox);
void DrawMessageIcon(int x, int y, ULONG style);

bool IsPushButton(const WindowInfo& info);
bool IsRadio(const WindowInfo& info);

}  // namespace gui
