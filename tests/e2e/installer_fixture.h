// A built sample installer and a fresh sample machine per test, for the
// option, answer file and terminal tests.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_installer.h"
#include "pack/machine_writer.h"

class SampleInstaller : public ::testing::Test {
 protected:
  void SetUp() override { MakeMachine("machine"); BuildInstaller(); }

  void MakeMachine(const std::string& name) {
    SampleMachine machine;
    machine.freeMb = 200;
    machine.ftp = "no";
    std::string error;
    ASSERT_TRUE(WriteSampleMachine(dir_ / name, machine, error)) << error;
  }

  void BuildInstaller() {
    RunResult built = RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + QUIVOX_SOURCE_DIR +
                                 "/sample/zova/product.ini --stub " + QUIVOX_BIN + " -o " +
                                 (dir_ / "installer"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
  }

  // The installer on `machine`, without a display or an operator script.
  RunResult Run(const std::string& arguments, const std::string& machine = "machine",
                const std::string& extraEnv = "") {
    return RunCommand("env -u DISPLAY -u QUIVOX_OPERATOR -u QUIVOX_UI -u QUIVOX_ANSWERS QUIVOX_MACHINE=" +
                      (dir_ / (machine + "/machine.ini")) + " " + extraEnv + " " + (dir_ / "installer") +
                      " " + arguments + " </dev/null");
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  // Every file below a folder with its content, for comparing trees.
  static std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(root)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      std::string rel = std::filesystem::relative(e.path(), root).string();
      out.push_back(rel + (e.is_regular_file() ? " = " + ReadAll(e.path().string()) : "/"));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The newest section of the installation log.
  std::string LogSection(const std::string& machine = "machine") {
    const std::string log = ReadAll(dir_ / (machine + "/c/OS2/INSTALL/QXINST.LOG"));
    const size_t at = log.rfind("\r\n[");
    return at == std::string::npos ? log : log.substr(at + 2);
  }

  TempFolder dir_;
};
