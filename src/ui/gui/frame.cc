// Frames. The model's y grows upwards from the screen's (or the frame's)
// lower-left corner; X's grows downwards from the top, so every rectangle is
// flipped here and nowhere else.
#include "ui/gui/frame.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "ui/gui/look.h"

namespace gui {

int ScreenHeight() { return WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN); }

Frame::Frame(HWND handle, InputSink* sink)
    : Fl_Double_Window(0, 0, 1, 1), frameHandle(handle), sink_(sink) {
  end();
  border(0);  // our own title bar, the same with or without a window manager
  color(kDialogGrey);
  xclass("quivox");
  callback([](Fl_Widget* w, void*) {
    auto* self = static_cast<Frame*>(w);
    HWND h = self->frameHandle;
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
      self->sink_->Input([h] { PressEscape(h); });
    else
      self->sink_->Input([h] { RequestClose(h); });  // the window manager's close
  });
}

bool Frame::Refresh() {
  WindowInfo info;
  if (!QueryWindowInfo(frameHandle, &info)) return false;
  info_ = info;
  copy_label(ToUtf8(info.text).c_str());  // FLTK keeps label pointers; a copy it owns
  placing_ = true;
  resize(info.x, ScreenHeight() - info.y - info.cy, std::max<LONG>(info.cx, 1),
         std::max<LONG>(info.cy, 1));
  placing_ = false;
  if (info.isMessageBox && !modal()) set_modal();
  if (!built_) {
    built_ = true;
    resizable(nullptr);
    if (sizable()) size_range(100, 60);
    else size_range(w(), h(), w(), h());
    for (HWND h : ChildWindows(frameHandle)) Add(h);
    // The title bar lies over the top of the client area: drawn last.
    for (Control* c : order_)
      if (c->info().className == WC_TITLEBAR) add(c->widget());
  } else {
    for (Control* c : order_) RefreshControl(c->hwnd);
  }
  if (info.visible && !shown()) {
    show();
    FocusFirst();
  } else if (!info.visible && shown()) {
    hide();
  }
  redraw();
  return true;
}

void Frame::Add(HWND h) {
  WindowInfo info;
  if (!QueryWindowInfo(h, &info)) return;
  begin();
  Control* control = MakeControl(info, frameHandle, sink_);
  end();
  controls_[h] = control;
  order_.push_back(control);
  Place(control);
}

bool Frame::RefreshControl(HWND h) {
  auto it = controls_.find(h);
  if (it == controls_.end()) {
    WindowInfo info;
    if (!QueryWindowInfo(h, &info) || info.parent != frameHandle) return false;
    Add(h);
    return true;
  }
  WindowInfo info;
  if (!QueryWindowInfo(h, &info)) {
    it->second->widget()->hide();
    return true;
  }
  it->second->Update(info);
  Place(it->second);
  return true;
}

void Frame::Place(Control* control) {
  const WindowInfo& c = control->info();
  Fl_Widget* w = control->widget();
  w->resize(c.x, info_.cy - c.y - c.cy, c.cx, c.cy);
  int covered = 0;
  for (Control* t : order_)
    if (t->info().className == WC_TITLEBAR && t->info().visible && t != control)
      covered = std::max(covered, t->widget()->y() + t->widget()->h() - w->y());
  control->set_top_inset(std::max(covered, 0));
  if (c.visible) w->show(); else w->hide();
  w->redraw();
}

Control* Frame::FindById(ULONG id) const {
  for (Control* c : order_)
    if (c->info().id == id && c->info().parent == frameHandle) return c;
  return nullptr;
}

std::vector<Control*> Frame::TabStops() const {
  std::vector<Control*> stops;
  for (size_t i = 0; i < order_.size(); ++i) {
    Control* c = order_[i];
    if (!c->TakesFocus()) continue;
    const WindowInfo& info = c->info();
    if (IsRadio(info)) {
      // A radio group is one stop: its checked button, else its first.
      if (!(info.style & WS_GROUP)) continue;
      Control* pick = c;
      for (size_t j = i; j < order_.size() && IsRadio(order_[j]->info()) &&
                         (j == i || !(order_[j]->info().style & WS_GROUP));
           ++j)
        if (order_[j]->info().checked && order_[j]->TakesFocus()) pick = order_[j];
      stops.push_back(pick);
      continue;
    }
    if (info.style & WS_TABSTOP) stops.push_back(c);
  }
  return stops;
}

static Control* Owning(const std::vector<Control*>& controls, Fl_Widget* w) {
  for (Control* c : controls)
    for (Fl_Widget* p = w; p; p = p->parent())
      if (c->widget() == p) return c;
  return nullptr;
}

void Frame::FocusFirst() {
  std::vector<Control*> stops = TabStops();
  if (!stops.empty()) stops.front()->widget()->take_focus();
}

void Frame::MoveFocus(int step) {
  std::vector<Control*> stops = TabStops();
  if (stops.empty()) return;
  Control* now = Owning(order_, Fl::focus());
  auto at = std::find(stops.begin(), stops.end(), now);
  int n = static_cast<int>(stops.size());
  int i = at == stops.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - stops.begin());
  i = ((i + step) % n + n) % n;
  Fl_Widget* w = stops[i]->widget();
  if (auto* combo = dynamic_cast<Fl_Group*>(w); combo && combo->children() > 0 &&
                                                 !dynamic_cast<Fl_Window*>(w))
    w = combo->child(0);
  w->take_focus();
}

void Frame::MoveInGroup(int step) {
  Control* now = Owning(order_, Fl::focus());
  if (!now || !IsRadio(now->info())) return;
  auto at = std::find(order_.begin(), order_.end(), now);
  size_t first = at - order_.begin(), last = first;
  while (first > 0 && !(order_[first]->info().style & WS_GROUP) && IsRadio(order_[first - 1]->info()))
    --first;
  while (last + 1 < order_.size() && IsRadio(order_[last + 1]->info()) &&
         !(order_[last + 1]->info().style & WS_GROUP))
    ++last;
  size_t n = last - first + 1, i = at - order_.begin() - first;
  for (size_t k = 1; k < n; ++k) {
    Control* next = order_[first + (i + n + step * static_cast<int>(k)) % n];
    if (!next->TakesFocus()) continue;
    next->widget()->take_focus();
    // Moving onto an automatic radio button chooses it.
    if ((next->info().style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON) next->Activate();
    return;
  }
}

// A message box has no title bar window of its own: its caption and icon
// are drawn in the band its text leaves free at the top.
constexpr int kBoxTitle = 20;

void Frame::draw() {
  Fl_Double_Window::draw();
  if (info_.isMessageBox) {
    DrawTitleBar(3, 2, w() - 6, kBoxTitle - 2, ToUtf8(info_.text), 0, false);
    DrawMessageIcon(10, kBoxTitle + 12, info_.messageBoxStyle);
  }
  // The dialog border: a raised 3-D edge round the frame.
  fl_color(FL_WHITE);
  fl_line(0, h() - 1, 0, 0, w() - 1, 0);
  fl_color(FL_DARK3);
  fl_line(1, h() - 1, w() - 1, h() - 1, w() - 1, 1);
}

int Frame::handle(int event) {
  if (info_.isMessageBox && event == FL_PUSH && Fl::event_y() < kBoxTitle) {
    dragX_ = Fl::event_x_root() - x(), dragY_ = Fl::event_y_root() - y();
    return 1;
  }
  if (dragX_ >= 0 && (event == FL_DRAG || event == FL_RELEASE)) {
    position(Fl::event_x_root() - dragX_, Fl::event_y_root() - dragY_);
    if (event == FL_RELEASE) dragX_ = -1;
    return 1;
  }
  if (event == FL_PUSH && sizable() && Fl::event_button() == FL_LEFT_MOUSE &&
      (Fl::event_x() >= w() - 8 || Fl::event_y() >= h() - 8)) {
    // The sizing border: a drag there resizes the window.
    sizeFromX_ = Fl::event_x_root(), sizeFromY_ = Fl::event_y_root();
    sizeW_ = w(), sizeH_ = h();
    return 1;
  }
  if (sizeFromX_ >= 0 && (event == FL_DRAG || event == FL_RELEASE)) {
    size(std::max(sizeW_ + Fl::event_x_root() - sizeFromX_, 100),
         std::max(sizeH_ + Fl::event_y_root() - sizeFromY_, 60));
    if (event == FL_RELEASE) sizeFromX_ = -1;
    return 1;
  }
  if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
    int key = Fl::event_key();
    bool alt = Fl::event_state() & (FL_ALT | FL_CTRL | FL_META);
    if (key == FL_Tab && !alt) {
      MoveFocus((Fl::event_state() & FL_SHIFT) ? -1 : 1);
      return 1;
    }
    if (key == FL_Up || key == FL_Left || key == FL_Down || key == FL_Right) {
      Control* now = Owning(order_, Fl::focus());
      if (now && IsRadio(now->info())) {
        MoveInGroup(key == FL_Up || key == FL_Left ? -1 : 1);
        return 1;
      }
    }
    if (key == FL_Enter || key == FL_KP_Enter) {
      // Enter is the default button's, wherever the focus is; Space
      // presses the focused button.
      HWND h = frameHandle;
      sink_->Input([h] { PressEnter(h); });
      return 1;
    }
    if (key == FL_Escape) {
      HWND h = frameHandle;
      sink_->Input([h] { PressEscape(h); });
      return 1;
    }
  }
  return Fl_Double_Window::handle(event);
}

void Frame::resize(int x, int y, int w, int h) {
  bool sized = w != this->w() || h != this->h();
  Fl_Double_Window::resize(x, y, w, h);  // no resizable child: children keep their places
  if (!placing_ && sized && built_) {
    // A person resized the window: the model's frame takes the new size and
    // lays out its client itself.
    HWND frame = frameHandle;
    LONG top = info_.y + info_.cy;
    sink_->Input([frame, w, h, top] {
      WinSetWindowPos(frame, 0, 0, top - h, w, h, SWP_SIZE | SWP_MOVE);
    });
  }
  if (placing_ || !built_) return;
  for (Control* c : order_) Place(c);
}

}  // namespace gui
