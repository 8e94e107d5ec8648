/*
 * Test helpers that turn OS/2 paths into host paths through HostPathOf and read or write files
 * there. Host adds a non-fatal failure when a path does not map, so Write and Read report such
 * paths. Exists checks the same mapping without failing the test.
 */
#include "support/os2_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "os2/files.h"

namespace testfiles {

std::string Host(const std::string& os2Path) {
  std::string host;
  EXPECT_TRUE(HostPathOf(os2Path, host)) << os2Path;
  return host;
}

void Write(const std::string& os2Path, const std::string& bytes) { WriteHost(Host(os2Path), bytes); }

std::string Read(const std::string& os2Path) { return ReadHost(Host(os2Path)); }

bool Exists(const std::string& os2Path) {
  std::string host;
  struct stat st;
  return HostPathOf(os2Path, host) && ::stat(host.c_str(), &st) == 0;
}

// Parent folders are created so that a file can be written at any depth.
void WriteHost(const std::string& hostPath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}

// When the file cannot be opened the stream reads nothing and "" comes back.
std::string ReadHost(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testfiles
