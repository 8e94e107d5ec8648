// Small helpers the page files share.
#pragma once
#include <string>

#include "os2/window.h"

// The text with every variable replaced.
std::string ExpandedText(const char* text);
void EnableButton(HWND page, ULONG id, bool enable);
// BM_QUERYCHECK of a control of the page: 1 checked, else 0.
int IsChecked(HWND page, ULONG id);
