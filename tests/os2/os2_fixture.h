// A throw-away machine for the layer's tests: drive folders under a fresh
// temporary folder, installed with UseMachine, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "os2/attr_store.h"
#include "os2/machine.h"
#include "support/os2_files.h"

namespace os2test {

inline std::string MakeTempDir() {
  char tmpl[] = "/tmp/quivox-os2-XXXXXX";
  char* dir = ::mkdtemp(tmpl);
  EXPECT_NE(dir, nullptr);
  return dir ? dir : "";
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  testfiles::WriteHost(path, bytes);
}
inline std::string ReadFile(const std::string& path) { return testfiles::ReadHost(path); }

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTempDir();
    c = root + "/c";
    d = root + "/d";
    std::filesystem::create_directories(c);
    std::filesystem::create_directories(d);
    machine.drives['C'] = c;
    machine.drives['D'] = d;
    machine.bootDrive = 'C';
    Configure(machine);
    UseMachine(machine);
  }
  void TearDown() override {
    ForceAttributeSidecar(false);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Tests adjust the machine before it is installed.
  virtual void Configure(Machine&) {}
  void Reinstall() { UseMachine(machine); }

  std::string root, c, d;
  Machine machine;
};

}  // namespace os2test
