// The installation log: one section per run appended to X:\OS2\INSTALL\QXINST.LOG.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// The open log stream; nullptr before the run and after the section end.
extern std::FILE* InstallLogStream;
// Set by the rollback once it has ended and closed the section itself.
extern int LogClosed;

// Opens the log for appending (created when missing) and writes the section
// header "[name]", "<Version>,version", "<Start>". 0, or 1 when it cannot be
// opened.
int OpenLog();
// One complete record line (the format carries its CR LF). Nothing when the
// log is not open. A value holding a CR or LF is refused and nothing is
// written: it would forge records of its own. False when refused.
bool LogRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The wizard's final page: "<End>" and close, unless the rollback ended it.
void EndLogSection();
// Before a rollback: "<Removed>", "<End>" and close.
void EndLogSectionRemoved();

// The full path a NewDir/FileInst record carries for a target name: the name
// when absolute, else BaseDirectory and name (joined by a backslash unless
// BaseDirectory ends in one).
std::string RecordPath(std::string_view name);
// The BaseDirectory: the value of %INSTALLPATH%.
std::string BaseDirectory();

// Log lines as the readers see them: pieces of at most 8195 bytes, each
// ending at a line feed or where the piece is full. `whole` is false for a
// piece that is not a complete line (a longer line's head or continuation).
struct LogLine {
  std::string_view text;
  bool whole;
};
// Number of lines up to and including the <Version> line of the last section
// of this product and version (matched as substrings), or -1.
long FindCurrentSection(std::FILE* log, std::string_view product, std::string_view version);
// Calls `record` for each line of that section's body up to and including
// the first line holding "<End>", or to the end of the file. Returns false when there is
// no such section.
bool ForEachSectionRecord(std::FILE* log, std::string_view product, std::string_view version,
                          const std::function<void(const LogLine&)>& record);
