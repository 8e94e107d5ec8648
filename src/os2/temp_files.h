// Temporary files beside the file they will become, and the process's end.
#pragma once
#include <string>

// Creates an empty file "<folder of hostTarget>/<prefix>XXXXXX" with a name
// no other file holds (O_EXCL), mode 0600, and registers it. Returns the
// open descriptor (close-on-exec) and puts the host path into hostTemp; -1
// with errno set on failure.
int CreateTempFileBeside(const std::string& hostTarget, const char* prefix, std::string& hostTemp);
// Registers a temporary file made some other way.
void RegisterTempFile(const std::string& hostTemp);
// The file has been renamed into place or removed: no longer ours to clean.
void ForgetTempFile(const std::string& hostTemp);
// Renames the temporary file over hostTarget (0) or removes it (errno).
int PlaceTempFile(const std::string& hostTemp, const std::string& hostTarget);
// Removes and forgets one registered temporary file.
void RemoveTempFile(const std::string& hostTemp);

// True from the moment EndProcess starts. Threads still running check it
// before they show anything or hand anything over.
bool ProcessEnding();
// Ends the process with threads possibly still running: removes every
// registered temporary file, flushes the standard streams and leaves
// without running static destructors, so no thread can meet torn-down state.
[[noreturn]] void EndProcess(int exitCode);
