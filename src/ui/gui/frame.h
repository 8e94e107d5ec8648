// One top-level FLTK window per frame of the window model (page dialogs,
// message boxes, the question box, the viewer), its controls at their model
// places, and the keyboard as a dialog takes it: Tab and Shift+Tab over the
// tab stops in template order, arrows inside a radio group, Enter for the
// default button, Esc for cancel, Alt+letter for mnemonics.
#pragma once
#include <FL/Fl_Double_Window.H>

#include <map>
#include <vector>

#include "ui/gui/controls.h"

namespace gui {

class Frame : public Fl_Double_Window {
 public:
  Frame(HWND handle, InputSink* sink);
  // Builds or refreshes from the model; false when the window is gone.
  bool Refresh();
  // A child changed; false when it is not one of ours.
  bool RefreshControl(HWND control);
  bool Owns(HWND control) const { return controls_.count(control) != 0; }
  Control* FindById(ULONG id) const;
  const std::vector<Control*>& controls() const { return order_; }
  const WindowInfo& info() const { return info_; }
  // Focus where the template puts it: the first tab stop.
  void FocusFirst();
  int handle(int event) override;
  void draw() override;
  void resize(int x, int y, int w, int h) override;
  const HWND frameHandle;

 private:
  void Add(HWND control);
  void Place(Control* control);
  std::vector<Control*> TabStops() const;
  void MoveFocus(int step);
  void MoveInGroup(int step);
  bool sizable() const { return !info_.isDialog && !info_.isMessageBox; }

  InputSink* sink_;
  WindowInfo info_;
  bool built_ = false;
  bool placing_ = false;
  std::map<HWND, Control*> controls_;
  std::vector<Control*> order_;
  int dragX_ = -1, dragY_ = -1;
  int sizeFromX_ = -1, sizeFromY_ = -1, sizeW_ = 0, sizeH_ = 0;
};

// Height of the screen in pels: the model's y runs up from its bottom.
int ScreenHeight();

}  // namespace gui
