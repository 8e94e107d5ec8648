// The text of a control of a window, as the tests read dialogs and boxes.
#pragma once
#include <string>

#include "os2/types.h"

std::string ControlText(HWND window, ULONG id);
