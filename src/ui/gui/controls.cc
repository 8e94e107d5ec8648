// The widgets. Buttons, texts, frames, the slider and the title bar draw
// themselves, so the look stays Warp 4's whatever FLTK scheme is around, and
// so no widget changes state on its own: a click only asks the model, and
// the model's answer (a check, a new selection) comes back through Update.
#include "ui/gui/controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <map>
#include <memory>

#include "os2/pm/resources.h"
#include "ui/gui/look.h"

namespace gui {
namespace {

// Alignment bits of static texts beyond left/top.
constexpr ULONG kDtCenter = 0x0100, kDtRight = 0x0200, kDtVCenter = 0x0400, kDtBottom = 0x0800;

// Picks the bold face whenever the model's font name contains "Bold" anywhere in it; every other
// name, including an empty one, gets the normal face.
Fl_Font FontOf(const WindowInfo& info) {
  return info.font.find("Bold") != std::string::npos ? kBoldFont : kFont;
}

// Images are made once per resource and live as long as the process.
Fl_RGB_Image* ImageOf(ULONG id) {
  // Entries are never removed, so a pointer returned here stays valid for the rest of the process;
  // an id whose image is missing is cached as null, so the lookup is tried only once.
  static std::map<ULONG, std::unique_ptr<Fl_RGB_Image>> cache;
  // Fl_RGB_Image draws from the byte array it is given rather than its own copy, so the converted
  // pixels are kept here under the same id and must outlive the image.
  static std::map<ULONG, std::vector<unsigned char>> bytes;
  auto it = cache.find(id);
  if (it != cache.end()) return it->second.get();
  // Id 0 means no image and is never looked up, so controls without a bitmap or icon simply draw
  // nothing.
  const Image* image = id ? FindProgramImage(id) : nullptr;
  // The comma expression stores a null entry and then returns null, so an empty or zero-sized
  // image is refused on every later call from the cache.
  if (!image || image->width <= 0 || image->height <= 0) return cache[id] = nullptr, nullptr;
  std::vector<unsigned char>& rgba = bytes[id];
  rgba.reserve(image->pixels.size() * 4);
  // Each model pixel is packed with alpha in the top byte and red, green, blue below it; FLTK
  // wants four bytes in red, green, blue, alpha order. For example 0xFF336699 becomes 0x33, 0x66,
  // 0x99, 0xFF.
  for (uint32_t p : image->pixels) {
    rgba.push_back(static_cast<unsigned char>(p >> 16));
    rgba.push_back(static_cast<unsigned char>(p >> 8));
    rgba.push_back(static_cast<unsigned char>(p));
    rgba.push_back(static_cast<unsigned char>(p >> 24));
  }
  cache[id] = std::make_unique<Fl_RGB_Image>(rgba.data(), image->width, image->height, 4);
  return cache[id].get();
}

// A sunken or raised 3-D edge of one pel, as Warp draws it.
void Edge(int x, int y, int w, int h, bool raised) {
  // The top and left lines take one colour and the bottom and right lines the other; raised puts
  // white on the top-left, sunken puts it on the bottom-right.
  fl_color(raised ? FL_WHITE : FL_DARK3);
  fl_line(x, y + h - 1, x, y, x + w - 1, y);
  fl_color(raised ? FL_DARK3 : FL_WHITE);
  fl_line(x + 1, y + h - 1, x + w - 1, y + h - 1, x + w - 1, y + 1);
}

// A static text: it paints its parent's background, then the model's text with the model's
// alignment bits, starting below any part the title bar covers.
class Text : public Fl_Widget, public Control {
 public:
  Text(HWND h) : Fl_Widget(0, 0, 1, 1), Control(h) {}
  Fl_Widget* widget() override { return this; }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    text_ = ToUtf8(info.text);
    redraw();
  }
  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    fl_color(parent() ? parent()->color() : kDialogGrey);
    fl_rectf(x(), y(), w(), h());
    ULONG s = info_.style;
    Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_CLIP;
    // A style with no horizontal bit is left-aligned and one with no vertical bit is top-aligned;
    // adding 0 leaves FLTK's default centring. For example right plus bottom bits give
    // FL_ALIGN_RIGHT | FL_ALIGN_BOTTOM.
    align |= (s & kDtCenter) ? 0 : (s & kDtRight) ? FL_ALIGN_RIGHT : FL_ALIGN_LEFT;
    align |= (s & kDtVCenter) ? 0 : (s & kDtBottom) ? FL_ALIGN_BOTTOM : FL_ALIGN_TOP;
    if (s & DT_WORDBREAK) align |= FL_ALIGN_WRAP;
    fl_font(FontOf(info_), kFontSize);
    fl_color(info_.enabled ? FL_FOREGROUND_COLOR : FL_DARK3);
    // The inset is capped at the widget's height, so the height passed to fl_draw never goes
    // negative when the title bar covers the whole text.
    int top = std::min(topInset_, h());
    // The final nullptr and 0 pass no image and turn symbol drawing off, so an '@' in the text is
    // drawn as itself.
    fl_draw(text_.c_str(), x(), y() + top, w(), h() - top, align, nullptr, 0);
    fl_pop_clip();
  }

 private:
  std::string text_;
};

class GroupBox : public Fl_Widget, public Control {
 public:
  GroupBox(HWND h) : Fl_Widget(0, 0, 1, 1), Control(h) {}
  Fl_Widget* widget() override { return this; }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    redraw();
  }
  void draw() override {
    std::string label = ToUtf8(info_.text);
    fl_font(FontOf(info_), kFontSize);
    // The frame starts half a line down, so the label drawn over it sits centred on the frame's
    // top edge.
    int top = y() + fl_height() / 2;
    // Etched frame: a dark line with a white one beside it.
    fl_color(FL_DARK3);
    fl_rect(x(), top, w() - 1, y() + h() - top - 1);
    fl_color(FL_WHITE);
    fl_rect(x() + 1, top + 1, w() - 1, y() + h() - top - 1);
    if (!label.empty()) {
      // The label's background patch is 6 pels wider than the text and starts at x + 6, while the
      // text starts at x + 9, leaving 3 pels of gap on each side where the frame line is erased.
      int tw = static_cast<int>(fl_width(label.c_str())) + 6;
      fl_color(parent() ? parent()->color() : kDialogGrey);
      fl_rectf(x() + 6, y(), tw, fl_height());
      fl_color(FL_FOREGROUND_COLOR);
      fl_draw(label.c_str(), x() + 9, y() + fl_height() - fl_descent());
    }
  }
};

class Separator : public Fl_Widget, public Control {
 public:
  Separator(HWND h) : Fl_Widget(0, 0, 1, 1), Control(h) {}
  Fl_Widget* widget() override { return this; }
  void draw() override {
    // An etched horizontal line through the middle; any static style other than group box, bitmap
    // or text is drawn this way.
    int mid = y() + h() / 2;
    fl_color(FL_DARK3);
    fl_xyline(x(), mid, x() + w() - 1);
    fl_color(FL_WHITE);
    fl_xyline(x(), mid + 1, x() + w() - 1);
  }
};

class Picture : public Fl_Widget, public Control {
 public:
  Picture(HWND h) : Fl_Widget(0, 0, 1, 1), Control(h) {}
  Fl_Widget* widget() override { return this; }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    redraw();
  }
  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    fl_color(parent() ? parent()->color() : kDialogGrey);
    fl_rectf(x(), y(), w(), h());
    // The image is drawn at its own size from the top-left corner; anything beyond the widget is
    // cut off by the clip, not scaled.
    if (Fl_RGB_Image* image = ImageOf(info_.bitmapId)) image->draw(x(), y());
    fl_pop_clip();
  }
};

bool IsKind(const WindowInfo& info, ULONG kind) {
  // Only button-class windows count, and only their primary style bits are compared, so extra
  // flags such as BS_DEFAULT do not change the kind.
  return info.className == WC_BUTTON && (info.style & BS_PRIMARYSTYLES) == kind;
}

class Button : public Fl_Widget, public Control {
 public:
  Button(HWND h, InputSink* sink) : Fl_Widget(0, 0, 1, 1), Control(h), sink_(sink) {}
  Fl_Widget* widget() override { return this; }
  bool TakesFocus() const override { return info_.enabled && info_.visible; }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    label_ = MnemonicLabel(info.text);
    mnemonic_ = MnemonicOf(info.text);
    if (info.enabled) activate(); else deactivate();
    redraw();
  }
  void Activate() override {
    HWND h = hwnd;
    // The click goes to the model through the sink instead of changing the button here; a new
    // check state reaches the widget only through a later Update.
    sink_->Input([h] { ClickControl(h); });
  }
  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        // A disabled button refuses the push, so no pressed look appears and the release does
        // nothing.
        if (!info_.enabled) return 0;
        pressed_ = true;
        if (Fl::visible_focus()) take_focus();
        redraw();
        return 1;
      case FL_DRAG: {
        bool inside = Fl::event_inside(this);
        // Dragging off the button raises it and dragging back presses it again; the release below
        // clicks only if the pointer is still inside.
        if (inside != pressed_) pressed_ = inside, redraw();
        return 1;
      }
      case FL_RELEASE:
        if (pressed_) Activate();
        pressed_ = false;
        redraw();
        return 1;
      case FL_FOCUS:
      case FL_UNFOCUS:
        redraw();
        return 1;
      case FL_KEYBOARD:
        if (Fl::event_key() == ' ' && info_.enabled) {
          Activate();
          return 1;
        }
        return 0;
      case FL_SHORTCUT:
        // Alt (shown as FL_ALT in the event state) plus the mnemonic character clicks the button
        // from anywhere in the window, moving focus to it first when focus is visible.
        if (mnemonic_ && info_.enabled && (Fl::event_state() & FL_ALT) &&
            Fl::event_key() == static_cast<unsigned char>(mnemonic_)) {
          if (Fl::visible_focus()) take_focus();
          Activate();
          return 1;
        }
        return 0;
      default:
        return Fl_Widget::handle(event);
    }
  }
  void draw() override {
    fl_color(parent() ? parent()->color() : kDialogGrey);
    fl_rectf(x(), y(), w(), h());
    fl_font(kFont, kFontSize);
    ULONG kind = info_.style & BS_PRIMARYSTYLES;
    Fl_Color ink = info_.enabled ? FL_FOREGROUND_COLOR : FL_DARK3;
    bool focused = Fl::focus() == this;
    if (kind == BS_PUSHBUTTON) {
      int bx = x(), by = y(), bw = w(), bh = h();
      // The default button's black frame takes one pel on each side, so the bevel and label are
      // drawn in a rectangle 2 pels narrower and shorter.
      if (info_.style & BS_DEFAULT) {
        // The default button wears a dark frame around its bevel.
        fl_color(FL_BLACK);
        fl_rect(bx, by, bw, bh);
        bx += 1, by += 1, bw -= 2, bh -= 2;
      }
      fl_color(FL_BACKGROUND_COLOR);
      fl_rectf(bx, by, bw, bh);
      Edge(bx, by, bw, bh, !pressed_);
      // Two nested edges give a 2-pel bevel; pressing swaps its colours and moves the label one
      // pel right and down.
      Edge(bx + 1, by + 1, bw - 2, bh - 2, !pressed_);
      fl_color(ink);
      int shift = pressed_ ? 1 : 0;
      draw_label_text(bx + shift, by + shift, bw, bh, FL_ALIGN_CENTER);
      if (focused) {
        fl_color(FL_BLACK);
        fl_line_style(FL_DOT);
        fl_rect(bx + 3, by + 3, bw - 6, bh - 6);
        fl_line_style(0);
      }
      return;
    }
    // Check boxes and radio buttons use a square of at most 13 pels, centred vertically, with the
    // label 5 pels to its right.
    int box = std::min(h(), 13);
    int bx = x(), by = y() + (h() - box) / 2;
    bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    if (radio) {
      fl_color(FL_WHITE);
      fl_pie(bx, by, box, box, 0, 360);
      fl_color(FL_DARK3);
      // The upper-left half of the circle is shaded dark and the lower-right half white, so the
      // circle looks sunken.
      fl_arc(bx, by, box, box, 45, 225);
      fl_color(FL_GRAY0);
      fl_arc(bx + 1, by + 1, box - 2, box - 2, 45, 225);
      fl_color(FL_WHITE);
      fl_arc(bx, by, box, box, 225, 405);
      if (info_.checked) {
        fl_color(ink);
        fl_pie(bx + 3, by + 3, box - 6, box - 6, 0, 360);
      }
    } else {
      fl_color(FL_WHITE);
      fl_rectf(bx, by, box, box);
      Edge(bx, by, box, box, false);
      if (info_.checked) {
        fl_color(ink);
        fl_line_style(FL_SOLID, 2);
        // The tick runs through three points; with a 13-pel box they are (bx+3, by+6), (bx+5,
        // by+9) and (bx+10, by+3).
        fl_line(bx + 3, by + box / 2, bx + box / 2 - 1, by + box - 4, bx + box - 3, by + 3);
        fl_line_style(0);
      }
    }
    fl_color(ink);
    int tx = bx + box + 5;
    draw_label_text(tx, y(), w() - (tx - x()), h(), FL_ALIGN_LEFT);
    if (focused) {
      fl_font(kFont, kFontSize);
      int tw = static_cast<int>(fl_width(label_.c_str()));
      fl_color(FL_BLACK);
      fl_line_style(FL_DOT);
      // The dotted focus frame hugs the label text, but is never wider than the space to the right
      // of the box plus 2 pels.
      fl_rect(tx - 2, y(), std::min(tw + 4, w() - (tx - x()) + 2), h());
      fl_line_style(0);
    }
  }

 private:
  void draw_label_text(int lx, int ly, int lw, int lh, Fl_Align align) {
    // fl_draw with '&' underlines the mnemonic; symbols stay off.
    fl_push_clip(x(), y(), w(), h());
    fl_font(kFont, kFontSize);
    fl_draw(label_.c_str(), lx, ly, lw, lh, align | FL_ALIGN_INSIDE | FL_ALIGN_CLIP, nullptr, 0);
    fl_pop_clip();
  }
  InputSink* sink_;
  std::string label_;
  char mnemonic_ = 0;
  bool pressed_ = false;
};

class Entry : public Fl_Input, public Control {
 public:
  Entry(HWND h, InputSink* sink) : Fl_Input(0, 0, 1, 1), Control(h), sink_(sink) {
    box(FL_DOWN_BOX);
    textfont(kFont);
    textsize(kFontSize);
    // With FL_WHEN_CHANGED the callback runs on every edit, sending the whole field text
    // (converted back from UTF-8) to the model, not just the keys pressed.
    when(FL_WHEN_CHANGED);
    callback([](Fl_Widget* w, void*) {
      auto* self = static_cast<Entry*>(w);
      HWND target = self->hwnd;
      std::string text = FromUtf8(self->value());
      self->sink_->Input([target, text] { TypeText(target, text.c_str()); });
    });
  }
  Fl_Widget* widget() override { return this; }
  bool TakesFocus() const override { return info_.enabled && info_.visible; }
  bool Type(const std::string& text) override {
    value(ToUtf8(text).c_str());
    // The operator's typing runs the same callback as a person's, so both reach the model by the
    // same TypeText call.
    do_callback();
    return true;
  }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    // A text limit of 0 in the model means none was set, and kDefaultEntryLimit applies instead.
    maximum_size(info.textLimit ? static_cast<int>(info.textLimit) : kDefaultEntryLimit);
    std::string text = ToUtf8(info.text);
    // The field is rewritten only when the model's text differs, so the model echoing back what
    // was just typed leaves the field as it is.
    if (text != value()) value(text.c_str());
    if (info.enabled) activate(); else deactivate();
  }

 private:
  InputSink* sink_;
};

class Mle : public Fl_Text_Display, public Control {
 public:
  Mle(HWND h) : Fl_Text_Display(0, 0, 1, 1), Control(h) {
    // The display shows buffer_, a member of this object, so the buffer lives exactly as long as
    // the widget.
    buffer(&buffer_);
    textfont(kFont);
    textsize(kFontSize);
    box(FL_DOWN_BOX);
    color(FL_WHITE);
  }
  // Detaching the buffer first keeps the base class destructor, which runs after buffer_ has been
  // destroyed, from touching it.
  ~Mle() override { buffer(nullptr); }
  Fl_Widget* widget() override { return this; }
  // The multi-line text is only shown, never edited here, so it takes focus whenever visible, even
  // when disabled.
  bool TakesFocus() const override { return info_.visible; }
  void Update(const WindowInfo& info) override {
    // Compared before Control::Update replaces info_, so this is still the previous style.
    bool styleChanged = info.style != info_.style;
    Control::Update(info);
    std::string text = ToUtf8(info.text);
    // The buffer is reloaded only when the text really changed, which keeps the scroll position
    // across updates that change other fields.
    if (text != shown_) {
      shown_ = text;
      buffer_.text(text.c_str());
    }
    if (styleChanged) {
      if (info.style & MLS_WORDWRAP) wrap_mode(WRAP_AT_BOUNDS, 0);
      scrollbar_align(FL_ALIGN_RIGHT);
    }
  }

 private:
  Fl_Text_Buffer buffer_;
  std::string shown_;
};

// A drop-down list: the model's rectangle includes the open list below the
// field, so the field sits at the top of a transparent group of that size.
class Combo : public Fl_Group, public Control {
 public:
  Combo(HWND h, InputSink* sink) : Fl_Group(0, 0, 1, 1), Control(h), sink_(sink) {
    choice_ = new Fl_Choice(0, 0, 1, 1);
    choice_->textfont(kFont);
    choice_->textsize(kFontSize);
    choice_->labelsize(kFontSize);
    choice_->down_box(FL_BORDER_BOX);
    choice_->callback([](Fl_Widget* w, void* self) {
      auto* combo = static_cast<Combo*>(self);
      HWND target = combo->hwnd;
      LONG index = static_cast<Fl_Choice*>(w)->value();
      // A choice, whether by a person or by Choose, only sends SelectItem to the model; the shown
      // selection is set again from the model in Update.
      combo->sink_->Input([target, index] { SelectItem(target, index); });
    }, this);
    end();
    box(FL_NO_BOX);
  }
  Fl_Widget* widget() override { return this; }
  bool TakesFocus() const override { return info_.enabled && info_.visible; }
  Fl_Widget* field() const { return choice_; }
  bool Choose(LONG index) override {
    // Indices outside the current list are refused with false, so the operator learns this widget
    // could not take the choice.
    if (index < 0 || index >= choice_->size()) return false;
    choice_->value(index);
    choice_->do_callback();
    return true;
  }
  void resize(int x, int y, int w, int h) override {
    // Fl_Widget::resize rather than Fl_Group's, so the group does not scale its child; the field
    // is placed by hand at the top, at most one text line plus 12 pels high.
    Fl_Widget::resize(x, y, w, h);
    choice_->resize(x, y, w, std::min(h, kFontSize + 12));
  }
  void Update(const WindowInfo& info) override {
    // The list is rebuilt only when the model's items changed or the field is empty; info_ still
    // holds the old items here because Control::Update comes after.
    if (info.items != info_.items || choice_->size() == 0) {
      choice_->clear();
      for (const std::string& item : info.items) {
        // Menu texts treat '/', '&', '_' and '\' specially.
        std::string safe;
        for (char c : ToUtf8(item)) {
          // Each special menu character gets a backslash before it, so "A/B" becomes "A\/B" and
          // stays one item instead of a submenu.
          if (c == '/' || c == '&' || c == '_' || c == '\\') safe += '\\';
          safe += c;
        }
        choice_->add(safe.c_str());
      }
    }
    Control::Update(info);
    // A selection outside the list, such as -1 for none, leaves the field's current value
    // unchanged.
    if (info.selection >= 0 && info.selection < choice_->size()) choice_->value(info.selection);
    if (info.enabled) choice_->activate(); else choice_->deactivate();
  }

 private:
  InputSink* sink_;
  Fl_Choice* choice_;
};

class Container : public Fl_Hold_Browser, public Control {
 public:
  Container(HWND h, InputSink* sink) : Fl_Hold_Browser(0, 0, 1, 1), Control(h), sink_(sink) {
    textfont(kFont);
    textsize(kFontSize);
    box(FL_DOWN_BOX);
    color(FL_WHITE);
    when(FL_WHEN_CHANGED);
    callback([](Fl_Widget* w, void*) {
      auto* self = static_cast<Container*>(w);
      // A release with event_clicks above zero is the second click of a double-click, which opens
      // the selected record.
      if (Fl::event_clicks() > 0 && Fl::event() == FL_RELEASE) self->OpenSelected();
    });
  }
  Fl_Widget* widget() override { return this; }
  bool TakesFocus() const override { return info_.enabled && info_.visible; }
  void Activate() override { OpenSelected(); }
  bool OpenNamed(const std::string& name) override {
    for (size_t i = 0; i < info_.items.size(); ++i)
      if (info_.items[i] == name) {
        // Browser lines are numbered from 1, so item i is line i + 1.
        select(static_cast<int>(i) + 1);
        OpenSelected();
        return true;
      }
    return false;
  }
  void OpenSelected() {
    int line = value();
    if (line <= 0 || line > static_cast<int>(info_.items.size())) return;
    HWND target = hwnd;
    std::string name = info_.items[line - 1];
    sink_->Input([target, name] { OpenRecord(target, name.c_str()); });
  }
  int handle(int event) override {
    if (event == FL_KEYBOARD &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      OpenSelected();
      return 1;
    }
    return Fl_Hold_Browser::handle(event);
  }
  void Update(const WindowInfo& info) override {
    // Compared before Control::Update, against the items and icons shown until now.
    bool refill = info.items != info_.items || info.itemIcons != info_.itemIcons;
    Control::Update(info);
    if (!refill) return;
    clear();
    for (size_t i = 0; i < info.items.size(); ++i) {
      // '@' starts a format in browser lines; "@." ends them.
      std::string line = "@." + ToUtf8(info.items[i]);
      add(line.c_str());
      // Items beyond the icon list get id 0, which ImageOf turns into no icon.
      ULONG iconId = i < info.itemIcons.size() ? info.itemIcons[i] : 0;
      if (Fl_RGB_Image* image = ImageOf(iconId)) icon(static_cast<int>(i) + 1, image);
    }
  }

 private:
  InputSink* sink_;
};

class Slider : public Fl_Widget, public Control {
 public:
  Slider(HWND h) : Fl_Widget(0, 0, 1, 1), Control(h) {}
  Fl_Widget* widget() override { return this; }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    redraw();
  }
  void draw() override {
    fl_color(parent() ? parent()->color() : kDialogGrey);
    fl_rectf(x(), y(), w(), h());
    // A range of 0 or less counts as 1 pel.
    LONG range = std::max<LONG>(info_.rangePels, 1);
    // The arm's left edge is at its position; -1 rests before the first pel.
    int done = static_cast<int>(std::clamp<LONG>(info_.armPosition + 1, 0, range));
    int gy = y() + h() / 2 - 3;
    fl_color(FL_WHITE);
    fl_rectf(x(), gy, w(), 6);
    Edge(x(), gy, w(), 6, false);
    fl_color(0, 0, 128);
    // The filled part reaches the arm's middle, but never past the groove's inner width of w - 2.
    if (done > 0) fl_rectf(x() + 1, gy + 1, std::min(done + kSliderArmWidth / 2, w() - 2), 4);
    int ax = x() + done;
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(ax, y(), kSliderArmWidth, h());
    Edge(ax, y(), kSliderArmWidth, h(), true);
  }
};

// The frame's title bar, drawn by us so the window looks the same with or
// without a window manager; its close box asks the model to close, and a
// drag moves the window.
class TitleBar : public Fl_Widget, public Control {
 public:
  TitleBar(HWND h, HWND frame, InputSink* sink)
      : Fl_Widget(0, 0, 1, 1), Control(h), frame_(frame), sink_(sink) {}
  Fl_Widget* widget() override { return this; }
  void Update(const WindowInfo& info) override {
    Control::Update(info);
    WindowInfo frame;
    // The title and icon come from the frame window, not from the title bar's own info; if the
    // frame can no longer be queried the old title stays.
    if (QueryWindowInfo(frame_, &frame)) title_ = ToUtf8(frame.text), icon_ = frame.icon;
    redraw();
  }
  // The close box takes the last h - 1 pels at the right, the same place DrawTitleBar draws it
  // with closeBox set.
  int CloseX() const { return x() + w() - h() + 1; }
  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
        if (Fl::event_x() >= CloseX()) {
          HWND frame = frame_;
          sink_->Input([frame] { RequestClose(frame); });
          return 1;
        }
        // The pointer's offset inside the window is stored in screen coordinates, so each drag
        // moves the window by exactly the pointer's motion.
        dragX_ = Fl::event_x_root() - window()->x();
        dragY_ = Fl::event_y_root() - window()->y();
        return 1;
      case FL_DRAG:
        // Only the FLTK window is moved here; the model is not told of the new position by this
        // widget.
        window()->position(Fl::event_x_root() - dragX_, Fl::event_y_root() - dragY_);
        return 1;
      case FL_RELEASE:
        return 1;
      default:
        return Fl_Widget::handle(event);
    }
  }
  void draw() override { DrawTitleBar(x(), y(), w(), h(), title_, icon_, true); }

 private:
  HWND frame_;
  InputSink* sink_;
  std::string title_;
  ULONG icon_ = 0;
  int dragX_ = 0, dragY_ = 0;
};

class Plain : public Fl_Widget, public Control {
 public:
  Plain(HWND h) : Fl_Widget(0, 0, 1, 1), Control(h) {}
  Fl_Widget* widget() override { return this; }
  void draw() override {
    fl_color(parent() ? parent()->color() : kDialogGrey);
    fl_rectf(x(), y(), w(), h());
  }
};

}  // namespace

void DrawTitleBar(int x, int y, int w, int h, const std::string& title, ULONG iconId,
                  bool closeBox) {
  for (int i = 0; i < h; ++i) {
    // Deep blue, a little lighter towards the bottom edge.
    fl_color(fl_rgb_color(0, static_cast<uchar>(20 + 40 * i / h),
                          static_cast<uchar>(110 + 60 * i / h)));
    fl_xyline(x, y + i, x + w - 1);
  }
  int tx = x + 4;
  if (Fl_RGB_Image* image = ImageOf(iconId)) {
    static std::map<ULONG, std::unique_ptr<Fl_Image>> small;
    // The key combines the icon id and the bar height, so each icon is scaled once per height and
    // kept in the map for the rest of the process.
    auto& scaled = small[iconId * 100 + h];
    if (!scaled) scaled.reset(image->copy(h - 4, h - 4));
    scaled->draw(x + 2, y + 2);
    tx += h;
  }
  // Without a close box the title may run to the bar's right edge; with one it is clipped 2 pels
  // before the box.
  int closeX = closeBox ? x + w - h + 1 : x + w;
  fl_font(kBoldFont, kFontSize);
  fl_color(FL_WHITE);
  fl_push_clip(x, y, closeX - x - 2, h);
  fl_draw(title.c_str(), tx, y, w, h, FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
  fl_pop_clip();
  if (!closeBox) return;
  int cy = y + 2, cs = h - 4;
  fl_color(FL_BACKGROUND_COLOR);
  fl_rectf(closeX, cy, cs, cs);
  Edge(closeX, cy, cs, cs, true);
  fl_color(FL_BLACK);
  fl_line_style(FL_SOLID, 2);
  fl_line(closeX + 4, cy + 4, closeX + cs - 5, cy + cs - 5);
  fl_line(closeX + cs - 5, cy + 4, closeX + 4, cy + cs - 5);
  fl_line_style(0);
}

void DrawMessageIcon(int x, int y, ULONG style) {
  constexpr int kSize = 32;
  // The masked bits are compared with the MB_ICON* constants; when none are set no icon is drawn.
  ULONG kind = style & 0x00F0;
  if (!kind) return;
  // A kind other than hand and exclamation, including question, is drawn on the blue disc.
  Fl_Color fill = kind == MB_ICONHAND ? fl_rgb_color(200, 0, 0)
                  : kind == MB_ICONEXCLAMATION ? fl_rgb_color(240, 200, 0)
                                               : fl_rgb_color(0, 0, 170);
  fl_color(FL_DARK3);
  // A dark disc 2 pels down and right under the coloured one gives the icon a shadow.
  fl_pie(x + 2, y + 2, kSize, kSize, 0, 360);
  fl_color(fill);
  fl_pie(x, y, kSize, kSize, 0, 360);
  fl_color(kind == MB_ICONEXCLAMATION ? FL_BLACK : FL_WHITE);
  const char* mark = kind == MB_ICONHAND ? "X" : kind == MB_ICONQUESTION ? "?"
                     : kind == MB_ICONEXCLAMATION ? "!" : "i";
  fl_font(kBoldFont, 20);
  fl_draw(mark, x, y, kSize, kSize, FL_ALIGN_CENTER, nullptr, 0);
}

bool IsPushButton(const WindowInfo& info) { return IsKind(info, BS_PUSHBUTTON); }
bool IsRadio(const WindowInfo& info) {
  return IsKind(info, BS_AUTORADIOBUTTON) || IsKind(info, BS_RADIOBUTTON);
}

// Must be called between begin() and end() of the frame's FLTK group, as Frame::Add does, so the
// new widget joins that group.
Control* MakeControl(const WindowInfo& info, HWND frame, InputSink* sink) {
  const std::string& c = info.className;
  Control* control;
  if (c == WC_STATIC) {
    switch (info.style & SS_PRIMARYSTYLES) {
      case SS_GROUPBOX: control = new GroupBox(info.handle); break;
      case SS_BITMAP: control = new Picture(info.handle); break;
      case SS_TEXT: control = new Text(info.handle); break;
      // Any static primary style not handled above becomes an etched separator.
      default: control = new Separator(info.handle); break;
    }
  } else if (c == WC_BUTTON) {
    control = new Button(info.handle, sink);
  } else if (c == WC_ENTRYFIELD) {
    control = new Entry(info.handle, sink);
  } else if (c == WC_MLE) {
    control = new Mle(info.handle);
  } else if (c == WC_COMBOBOX || c == WC_LISTBOX) {
    // Combo boxes and list boxes both become a drop-down field.
    control = new Combo(info.handle, sink);
  } else if (c == WC_CONTAINER) {
    control = new Container(info.handle, sink);
  } else if (c == WC_SLIDER) {
    control = new Slider(info.handle);
  } else if (c == WC_TITLEBAR) {
    control = new TitleBar(info.handle, frame, sink);
  } else {
    control = new Plain(info.handle);
  }
  // The first Update gives the widget the model's state before the frame places it, so it never
  // shows empty defaults.
  control->Update(info);
  return control;
}

}  // namespace gui
