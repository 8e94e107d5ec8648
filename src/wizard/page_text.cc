/*
 * Small helpers for the page files: ExpandedText copies the ExpandVariables result and frees it,
 * falling back to the raw text on null, and two wrappers enable and query page controls.
 */
#include "wizard/page_text.h"

#include "payload/variables.h"

std::string ExpandedText(const char* text) {
  char* expanded = ExpandVariables(text);
  if (!expanded) return text;
  std::string out(expanded);
  delete[] expanded;
  return out;
}

void EnableButton(HWND page, ULONG id, bool enable) {
  WinEnableWindow(WinWindowFromID(page, id), enable ? TRUE : FALSE);
}

int IsChecked(HWND page, ULONG id) {
  return WinSendMsg(WinWindowFromID(page, id), BM_QUERYCHECK, 0, 0) == 1 ? 1 : 0;
}
