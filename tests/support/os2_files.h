// Files of a test machine, named by OS/2 path (through the drive map that
// UseMachine installed) or by host path.
#pragma once
#include <string>

namespace testfiles {

// The host path of an OS/2 path, existing or not; a path that does not map
// fails the test and gives "".
std::string Host(const std::string& os2Path);
// Writes (replacing) a file, making its parent folders.
void Write(const std::string& os2Path, const std::string& bytes);
// The whole file, or "" when it cannot be read.
std::string Read(const std::string& os2Path);
// A file or folder is there (false for a path that does not map).
bool Exists(const std::string& os2Path);

void WriteHost(const std::string& hostPath, const std::string& bytes);
std::string ReadHost(const std::string& hostPath);

}  // namespace testfiles
