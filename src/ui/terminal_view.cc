// Turning a dialog into lines. Controls are read top to bottom, left to
// right, as they sit on the page; choices get numbers and push buttons the
// first free letter of their text, so the keys stay the same every time a
// page comes back and a person learns them once.
#include "ui/terminal_view.h"

#include <algorithm>
#include <cctype>

#include "os2/pm/model.h"
#include "wizard/resources/resource_ids.h"

// Each piece of text between line ends is packed greedily, word by word, into lines of at most
// `room` columns. For example, with width 12 and indent of two spaces, room is 10, and "alpha beta
// gamma" gives "  alpha beta" and "  gamma".
std::vector<std::string> WrapText(const std::string& text, int width, const std::string& indent) {
  std::vector<std::string> out;
  const int room = std::max(10, width - static_cast<int>(indent.size()));
  size_t start = 0;
  // Using <= rather than < makes an empty text give one empty line, and makes a text ending in a
  // line end give a trailing empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string para = text.substr(start, end - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    std::string line;
    size_t i = 0;
    bool any = false;
    while (i < para.size()) {
      while (i < para.size() && para[i] == ' ') ++i;
      size_t j = i;
      while (j < para.size() && para[j] != ' ') ++j;
      // Only spaces were left, so the piece has no more words.
      if (j == i) break;
      std::string word = para.substr(i, j - i);
      i = j;
      // The current line is flushed first, then the word is cut into room-sized chunks. With room
      // 10, a 23-letter word gives two full lines, and its last 3 letters carry on as an ordinary
      // word.
      while (static_cast<int>(word.size()) > room) {  // a word wider than the terminal
        if (!line.empty()) out.push_back(indent + line), line.clear();
        out.push_back(indent + word.substr(0, room));
        word.erase(0, room);
      }
      // The extra 1 is the space that would join the word to the line.
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > room) {
        out.push_back(indent + line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      any = true;
    }
    // A piece with no words (blank, or only spaces) still yields one empty string, without the
    // indent, so blank lines survive.
    if (!line.empty() || !any) out.push_back(line.empty() ? std::string() : indent + line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

namespace {

// The first letter of the button text that is still free wins. Otherwise the first free letter
// from a to z is used, and the result is empty only when every letter but t is taken. For example,
// "Back" and then "Browse" get b and r.
std::string FirstFreeLetter(const std::string& text, const std::map<std::string, TerminalAction>& keys) {
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) continue;
    std::string k(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // t never goes to a button, because it is the entry field's key.
    if (k != "t" && !keys.count(k)) return k;
  }
  for (char c = 'a'; c <= 'z'; ++c)
    if (c != 't' && !keys.count(std::string(1, c))) return std::string(1, c);
  return "";
}

}  // namespace

TerminalView DescribeWindow(HWND window) {
  TerminalView view;
  WindowInfo self;
  QueryWindowInfo(window, &self);
  // A frame keeps its controls in its client window: look two levels down.
  std::vector<WindowInfo> controls;
  for (HWND h : ChildWindows(window)) {
    WindowInfo info;
    if (!QueryWindowInfo(h, &info) || !info.visible) continue;
    controls.push_back(info);
    // For a frame, each visible child is kept as well as its visible children.
    if (!self.isDialog && !self.isMessageBox)
      for (HWND g : ChildWindows(h))
        if (WindowInfo inner; QueryWindowInfo(g, &inner) && inner.visible) controls.push_back(inner);
  }
  // Top to bottom (y grows upwards), then left to right.
  std::stable_sort(controls.begin(), controls.end(), [](const WindowInfo& a, const WindowInfo& b) {
    // The higher top edge (y + cy) comes first: a control at y 90, cy 40 (top 130) precedes one at
    // y 100, cy 20 (top 120). Equal tops go left to right, and stable_sort keeps child order for
    // exact ties.
    if (a.y + a.cy != b.y + b.cy) return a.y + a.cy > b.y + b.cy;
    return a.x < b.x;
  });
  // A wizard page gets its heading only from its kHeading static. Other windows start from their
  // own text.
  const bool isPage = self.isDialog && self.templateId >= kFirstPageDialogId &&
                      self.templateId <= kLastPageDialogId;
  if (!isPage) view.heading = self.text;
  view.isProgress = self.isDialog && self.templateId == kFirstPageDialogId + 10;
  // One counter serves check boxes, radio buttons, list items and folders, so the numbers run 1..N
  // across the page in reading order.
  int number = 0;
  std::vector<WindowInfo> pushButtons;
  for (const WindowInfo& c : controls) {
    if (c.className == WC_STATIC) {
      const ULONG kind = c.style & SS_PRIMARYSTYLES;
      if (c.text.empty()) continue;
      if (kind == SS_GROUPBOX) {
        view.paragraphs.push_back("-- " + c.text + " --");
      } else if (kind == SS_TEXT) {
        if (self.isDialog && c.id == kHeading) view.heading = c.text;
        else view.paragraphs.push_back(c.text);
      }
    } else if (c.className == WC_BUTTON) {
      const ULONG kind = c.style & BS_PRIMARYSTYLES;
      if (kind == BS_PUSHBUTTON) {
        pushButtons.push_back(c);
        continue;
      }
      const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
      // A disabled choice still takes a number but gets no key, so the other numbers do not shift
      // when it becomes available.
      const std::string key = std::to_string(++number);
      std::string mark = radio ? (c.checked ? "(*)" : "( )") : (c.checked ? "[x]" : "[ ]");
      view.choices.push_back("  " + key + ". " + mark + " " + c.text +
                             (c.enabled ? "" : " (not available)"));
      if (c.enabled)
        view.keys[key] = {TerminalAction::Kind::Click, c.handle, 0, "",
                          radio ? "choose" : "check or uncheck"};
    } else if (c.className == WC_ENTRYFIELD) {
      const std::string what = c.id == kDestinationField ? "Destination" : "Text";
      view.choices.push_back("  " + what + ": " + c.text);
      // The map holds one "t", so when there are several editable fields, the last in reading
      // order gets it.
      if (c.enabled && !(c.style & ES_READONLY))
        view.keys["t"] = {TerminalAction::Kind::Type, c.handle, 0, "",
                          "type a new " + std::string(c.id == kDestinationField ? "destination" : "text")};
    } else if (c.className == WC_COMBOBOX || c.className == WC_LISTBOX) {
      view.choices.push_back(c.id == kDriveList ? "  Drives:" : "  List:");
      for (size_t i = 0; i < c.items.size(); ++i) {
        const std::string key = std::to_string(++number);
        view.choices.push_back("    " + key + ". " + (static_cast<LONG>(i) == c.selection ? "(*) " : "( ) ") +
                               c.items[i]);
        if (c.enabled)
          view.keys[key] = {TerminalAction::Kind::Select, c.handle, static_cast<LONG>(i), "",
                            "choose a drive"};
      }
    } else if (c.className == WC_CONTAINER) {
      view.choices.push_back("  Folders (a number opens one):");
      for (const std::string& name : c.items) {
        const std::string key = std::to_string(++number);
        view.choices.push_back("    " + key + ". " + name);
        if (c.enabled)
          view.keys[key] = {TerminalAction::Kind::Open, c.handle, 0, name, "open a folder"};
      }
    } else if (c.className == WC_MLE) {
      // A later MLE replaces the text of an earlier one.
      view.longText = c.text;
    }
  }
  // Push buttons in their own order (left to right), so the key line reads
  // like the row of buttons at the bottom of the page.
  std::stable_sort(pushButtons.begin(), pushButtons.end(),
                   [](const WindowInfo& a, const WindowInfo& b) { return a.x < b.x; });
  std::string keyLine;
  for (const WindowInfo& b : pushButtons) {
    // Push buttons are keyed last, so their letters avoid the numbers and "t". Disabled ones get
    // no key and stay off the key line.
    if (!b.enabled) continue;
    const std::string key = FirstFreeLetter(b.text, view.keys);
    view.keys[key] = {TerminalAction::Kind::Click, b.handle, 0, "", b.text};
    const bool isDefault = (b.style & BS_DEFAULT) != 0;
    const bool isEscape = b.id == kExitButton || b.id == kCancelButton ||
                          (self.isMessageBox && (b.id == MBID_CANCEL || b.id == MBID_NO));
    if (isDefault) view.enterButton = b.handle;
    // Enter goes to the last default button, and Esc to the first matching exit or cancel button.
    if (isEscape && !view.escapeButton) view.escapeButton = b.handle;
    if (!keyLine.empty()) keyLine += ", ";
    keyLine += key + (isDefault ? "/Enter" : "") + (isEscape ? "/Esc" : "") + " = " + b.text;
  }
  // For example: "Keys: b = Back, n/Enter = Next, c/Esc = Cancel, t = type a new destination, 1-3
  // = choose".
  if (view.keys.count("t")) keyLine += (keyLine.empty() ? "" : ", ") + std::string("t = ") + view.keys["t"].label;
  if (number > 0)
    keyLine += (keyLine.empty() ? "" : ", ") + std::string(number == 1 ? "1" : "1-" + std::to_string(number)) +
               " = choose";
  view.keyLine = keyLine.empty() ? keyLine : "Keys: " + keyLine;
  return view;
}
