// The Warp-4-like look shared by every widget of the graphical presenter:
// grey 3-D controls, DejaVu Sans at 9 points, the deep-blue title bar.
#pragma once
#include <FL/Enumerations.H>

#include <string>

namespace gui {

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Font kBoldFont = FL_HELVETICA_BOLD;
constexpr int kFontSize = 12;  // 9 points at 96 dots per inch
constexpr Fl_Color kDialogGrey = FL_BACKGROUND_COLOR;

// Fonts and colours; once, on the main thread, before the first window.
void ApplyLook();
// Model texts are code page 850; FLTK draws UTF-8.
std::string ToUtf8(const std::string& cp850);
std::string FromUtf8(const std::string& utf8);
// "~" marks a mnemonic in our texts, "&" in FLTK labels.
std::string MnemonicLabel(const std::string& text);
char MnemonicOf(const std::string& text);

}  // namespace gui
