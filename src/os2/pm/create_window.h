// Making a window with the lock already held, for the parts of the model
// that build several windows at once (dialogs, message boxes, frames).
#pragma once
#include "os2/window.h"

// Returns the new window, 0 when the parent or class is unknown.
HWND CreateWindowLocked(HWND parent, const char* cls, const char* text, ULONG style, LONG x,
                        LONG y, LONG cx, LONG cy, HWND owner, ULONG id, const char* font,
                        ULONG textLimit);
