// The two ways the user learns of a failure.
#pragma once

// Where the boxes take their caption from (nullptr: no caption).
void SetMessageCaptionSource(const char* (*source)());

// printf-style text (at most 4095 characters) in a modal information box
// over the desktop, caption WindowTitle (none before the script is loaded).
// Returns the length of the text.
int ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf-style text (at most 1023 characters); sets AbortReason = 1 and
// InstallState = 2, then shows a system-modal error box. Returns the button.
int AbortWithError(const char* format, ...) __attribute__((format(printf, 1, 2)));
