// The procedures of the built-in window classes (controls.cc; containers in
// container.cc).
#pragma once
#include <string>

#include "os2/window.h"

// nullptr when `cls` is not a built-in class.
PFNWP BuiltinClassProc(const std::string& cls);
MRESULT ContainerProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
