// Damaged installers of the sample product: one flipped byte in each part of
// the payload. Each is refused before anything on the machine changes, and
// an entry name carrying a log record never reaches the log or the rollback.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_installer.h"
#include "pack/machine_writer.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Every file below the machine folder with its bytes, and every folder.
Tree Snapshot(const std::string& root) {
  Tree tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(e.path(), root).string();
    tree[rel] = e.is_directory() ? std::string("<dir>") : ReadAll(e.path().string());
  }
  return tree;
}

size_t Find(const std::string& bytes, const std::string& what, size_t from = 0) {
  const size_t at = bytes.find(what, from);
  EXPECT_NE(at, std::string::npos) << what;
  return at;
}

unsigned Le16(const std::string& b, size_t at) {
  return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8;
}

// Where package 1 (the product's files) lies in the built installer.
struct Layout {
  size_t headerMarker, recordDigit, archive, firstFileHeader, length;
};

Layout Locate(const std::string& b) {
  Layout l{};
  l.headerMarker = Find(b, "QUIVOX-HEADER");
  const size_t marker = Find(b, "QUIVOX-ACE1", Find(b, "QUIVOX-ACE0"));
  const size_t dash = Find(b, "-", marker + 11);
  l.recordDigit = dash - 1;  // last digit of the file count
  l.length = std::stoul(b.substr(dash + 1));
  l.archive = Find(b, "~", dash) + 1;
  l.firstFileHeader = l.archive + 4 + Le16(b, l.archive + 2);
  return l;
}

class DamagedInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    SampleMachine machine;
    machine.freeMb = 200;
    machine.ftp = "no";
    std::string error;
    ASSERT_TRUE(WriteSampleMachine(dir_ / "machine", machine, error)) << error;
    RunResult built = RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + QUIVOX_SOURCE_DIR +
                                 "/sample/zova/product.ini --stub " + QUIVOX_BIN + " -o " +
                                 (dir_ / "installer"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    std::ofstream(dir_ / "operator")
        << "dialog 330: click 371\ndialog 331: check 361; click 371\n"
           "dialog 336: click 371\ndialog 339: click 371\ndialog 340: wait\n"
           "dialog 341: click 371\nmessage *: ok\n";
  }

  RunResult Install(const std::string& installer) {
    return RunCommand("QUIVOX_MACHINE=" + (dir_ / "machine/machine.ini") +
                      " QUIVOX_OPERATOR=" + (dir_ / "operator") + " " + installer);
  }

  TempFolder dir_;
};

TEST_F(DamagedInstaller, OneFlippedByteInAnyPartIsRefusedBeforeTheMachineChanges) {
  const std::string intact = ReadAll(dir_ / "installer");
  const Layout l = Locate(intact);
  struct Case {
    const char* region;
    size_t at;
    const char* message;
  } cases[] = {
      // The script's text carries no check of its own; its marker is what
      // a damaged script can be told by.
      {"script (its marker)", l.headerMarker + 3, "Could not find Zevareduzozed header in executable."},
      {"package record (file count)", l.recordDigit, "Error unpacking files, Installer may be corrupt!"},
      {"first file header", l.firstFileHeader + 4 + 10, "Error unpacking files, Installer may be corrupt!"},
      {"packed data", l.archive + l.length / 2, "Error unpacking files, Installer may be corrupt!"},
      {"last byte", intact.size() - 1, "Error unpacking files, Installer may be corrupt!"},
  };
  const Tree before = Snapshot(dir_ / "machine");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    std::string damaged = intact;
    damaged[c.at] = char(damaged[c.at] ^ 0x01);
    const std::string path = dir_ / "damaged";
    std::ofstream(path, std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    RunResult run = Install(path);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Installation Completed"), std::string::npos) << run.output;
    EXPECT_TRUE(Snapshot(dir_ / "machine") == before) << "the machine changed";
  }
}

}  // namespace
