/*
 * Reads a dialog item's text into a zeroed 4096-byte buffer.
 */
#include "support/control_text.h"

#include "os2/window.h"

std::string ControlText(HWND window, ULONG id) {
  char text[4096] = {};
  WinQueryDlgItemText(window, id, sizeof text, text);
  return text;
}
