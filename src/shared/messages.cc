// Message boxes for failures. The texts are formatted into areas of a fixed
// size (4096 and 1024 bytes); longer texts are cut, never overrun.
#include "shared/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "os2/window.h"
#include "shared/state.h"

namespace {
// Set at start-up, before any other thread runs; the install script, which
// lives above this folder, provides it.
const char* (*captionSource)() = nullptr;
const char* Caption() { return captionSource ? captionSource() : nullptr; }
}  // namespace

void SetMessageCaptionSource(const char* (*source)()) { captionSource = source; }

int ShowMessage(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, Caption(), 0,
                MB_OK | MB_INFORMATION | MB_MOVEABLE);
  return static_cast<int>(std::strlen(text));
}

int AbortWithError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  AbortReason = 1;
  InstallState = RunState::Aborted;
  return static_cast<int>(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, Caption(), 0,
                                        MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE));
}
