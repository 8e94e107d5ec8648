// The graphical presenter travels inside the installer as the bytes of a
// shared object and is loaded only when a display is there, so the installer
// itself needs no X library and starts headless on any machine.
#pragma once
#include <string>

#include "os2/pm/presenter.h"

// nullptr with the reason in *why when there is no display, no module in
// this build, or the module cannot be loaded (no X libraries).
Presenter* LoadGuiPresenter(std::string* why);
