// Settings files that are not what they should be: a folder, a source that
// never ends, a line of hundreds of kilobytes. Each is refused with a short
// message naming what is wrong, never with an allocation failure or an echo
// of the whole input.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/run_installer.h"

namespace {

TEST(BadSettings, AreRefusedWithAShortMessage) {
  TempFolder dir;
  std::filesystem::create_directories(dir / "c");
  std::ofstream(dir / "machine.ini") << "[drives]\nC = c\n";
  std::ofstream(dir / "long.ini") << "[drives]\nC = " << std::string(300000, 'x') << "\n";
  const std::string good = dir / "machine.ini";
  struct {
    const char* what;
    std::string machine, operatorScript;
    int exitCode;
    std::string message;
  } cases[] = {
      {"a folder as machine", dir.path.string(), "", 1,
       "quivox: machine description " + dir.path.string() + ":0: is a folder, not a file\n"},
      {"an endless machine", "/dev/zero", "", 1,
       "quivox: machine description /dev/zero:0: is larger than 1048576 bytes\n"},
      {"a line of 300 KB", dir / "long.ini", "", 1,
       "quivox: machine description " + (dir / "long.ini") +
           ":2: folder of drive C: does not exist: " + dir.path.string() + "/" +
           std::string(80 - dir.path.string().size() - 1, 'x') + "...\n"},
      {"a folder as operator script", good, dir.path.string(), 125,
       "quivox: operator script " + dir.path.string() + ": is a folder, not a file\n"},
      {"an endless operator script", good, "/dev/zero", 125,
       "quivox: operator script /dev/zero: is larger than 1048576 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunCommand("QUIVOX_MACHINE=" + c.machine + " QUIVOX_UI=headless" +
                                     " QUIVOX_OPERATOR=" + c.operatorScript + " " + QUIVOX_BIN);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(run.output, c.message);
  }
}

}  // namespace
