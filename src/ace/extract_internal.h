// Pieces of the driver shared between its files.
#pragma once

// AbortWithError, or the tool's hook when one is set.
void ReportFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));

void InstallUserBreakHandler();
void RemoveUserBreakHandler();
void ClearUserBreak();
// Polls the user break; true when ExtractError is set.
bool ExtractionStopped();
