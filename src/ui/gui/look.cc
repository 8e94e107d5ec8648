// Colours and fonts. The grey is Warp 4's dialog grey; DejaVu Sans stands in
// for WarpSans, which no Linux desktop has.
#include "ui/gui/look.h"

#include <FL/Fl.H>
#include <iconv.h>

#include <cctype>

namespace gui {

void ApplyLook() {
  Fl::scheme("none");
  Fl::background(204, 204, 204);
  Fl::background2(255, 255, 255);
  Fl::foreground(0, 0, 0);
  Fl::set_color(FL_SELECTION_COLOR, 0, 0, 128);
  // WarpSans is narrow; DejaVu Sans Condensed keeps the templates' line
  // breaks at the same 9 points (fontconfig falls back to DejaVu Sans).
  // The first character is FLTK's style mark: ' ' plain, 'B' bold.
  Fl::set_font(kFont, " DejaVu Sans Condensed");
  Fl::set_font(kBoldFont, "BDejaVu Sans Condensed");
  Fl::visible_focus(1);
}

static std::string Convert(const char* to, const char* from, const std::string& text) {
  bool plain = true;
  for (unsigned char c : text) plain = plain && c < 0x80;
  if (plain) return text;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char* dst = out.data();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1)) break;
    if (outLeft == 0) break;
    // A byte the other side lacks becomes '?', the rest goes on.
    ++in, --inLeft;
    *dst++ = '?', --outLeft;
  }
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string ToUtf8(const std::string& cp850) { return Convert("UTF-8", "CP850", cp850); }
std::string FromUtf8(const std::string& utf8) { return Convert("CP850", "UTF-8", utf8); }

std::string MnemonicLabel(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&&";
    else if (c == '~') out += '&';
    else out += c;
  }
  return ToUtf8(out);
}

char MnemonicOf(const std::string& text) {
  size_t at = text.find('~');
  if (at == std::string::npos || at + 1 >= text.size()) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
}

}  // namespace gui
