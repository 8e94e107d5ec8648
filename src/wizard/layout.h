// Fitting a page to the picture size of the install script.
#pragma once
#include "os2/window.h"

// The control of a page that absorbs the height the picture adds (0: none).
ULONG StretchControl(int page);

// Sizes and centres the page and moves its text column to the right of a
// picture of pictureWidth x pictureHeight pels. Controls outside the heading,
// the separator and 356..373 keep their template place.
void LayoutPage(HWND page, int pageIndex, LONG pictureWidth, LONG pictureHeight);

// The same with the picture size of the install script.
void LayoutPage(HWND page, int pageIndex);
