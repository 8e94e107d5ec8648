// The run log (--log FILE): timestamped lines of what happened in one run,
// for whoever has to find out later why an installation went as it did.
// It sits beside the installation log, which it never replaces.
#pragma once
#include <string>

#include "os2/pm/model.h"

bool OpenRunLog(const std::string& path, std::string* error);
bool RunLogOpen();
void RunLogLine(const std::string& line);
// Windows shown and input given, described as a person would.
void RunLogWindow(HWND window);
void RunLogInput(InputKind kind, HWND window, const char* text, LONG index);
// Remembers how long the installation log is before the run, so that the
// lines this run adds (files written, CONFIG.SYS lines) can be copied at the end.
void RunLogMarkInstallLog(const char* os2Path);
void RunLogEnd(int exitCode);
// "page 331 \"Software Licence Agreement\"", "message box \"...\"", "\"Next >>\" on page 336".
std::string DescribeForLog(HWND window);
