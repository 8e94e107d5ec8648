// Running the real binaries on temporary machines.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/os2_files.h"

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// The shell runs the command with standard error sent into the pipe, and the output is read until
// end of file. exitCode stays -1 when popen fails or the process ends by a signal.
inline RunResult RunCommand(const std::string& command) {
  RunResult r;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string ReadAll(const std::string& path) { return testfiles::ReadHost(path); }

// A fresh folder per test, removed afterwards.
struct TempFolder {
  std::filesystem::path path;
  // mkdtemp replaces XXXXXX with a unique suffix and creates the folder. The destructor removes it
  // together with everything in it.
  TempFolder() {
    char name[] = "/tmp/quivox-e2e-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  // Returns a string so it can be pasted into shell command lines. Nothing is quoted, so names
  // must not contain spaces.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};
