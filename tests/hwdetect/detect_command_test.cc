// quivox-pack detect, run as a person runs it, and the example bus of the
// device list documentation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hwdetect/hwdetect.h"
#include "os2/devices.h"
#include "os2/oemhlp.h"

namespace fs = std::filesystem;

namespace {

class DetectCommand : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of the template in place, which gives each test its own folder for
  // its input lists and captured output.
  void SetUp() override {
    char tmpl[] = "/tmp/quivox-detect-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Written in binary so the \r\n line endings in a table reach the command unchanged, and returns
  // the full path for use as an argument.
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  }
  // Exit status; out and err get what the command printed.
  int Run(const std::string& args) {
    // The shell sends standard output and standard error to files in the test folder, so both can
    // be read back after the command ends.
    std::string command = std::string(QUIVOX_PACK_BIN) + " detect " + args + " >" + dir + "/out 2>" + dir + "/err";
    int status = std::system(command.c_str());
    std::stringstream o, e;
    o << std::ifstream(dir + "/out").rdbuf();
    e << std::ifstream(dir + "/err").rdbuf();
    out = o.str();
    err = e.str();
    // Reports -1 when the command did not exit normally, for example when a signal ended it, so
    // that it never matches an expected status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir, out, err;
};

TEST_F(DetectCommand, ShowsFunctionsAdapterAndResult) {
  std::string bus = Write("bus.lst",
                          "00:00.0 8086:7030 06.00 0006\n"
                          "00:09.0 1002:4754 03.00 0000\n"
                          "01:00.* 5333:8811 03.00 0003\n");
  std::string table = Write("driver.tab", "; S3\r\n1 1002:4754 mach64.drv ; ATI\r\n0 5333:8811 s3.drv ; Trio\r\n");
  ASSERT_EQ(Run("--pci " + bus + " --table " + table), 0) << err;
  // 00:09.0 is listed as disabled because its command word is 0000, so 01:00.0, whose command word
  // is 0003, becomes the primary adapter. That adapter's table entry gives result 0.
  for (const char* line : {"PCI BIOS: version 2.10, mechanism 1, last bus 1\n",
                           "functions found: 3\n",
                           "  00:09.0  1002:4754  class 03.00  command 0000  display adapter (disabled)\n",
                           "  01:00.0  5333:8811  class 03.00  command 0003  display adapter\n",
                           "primary display adapter: 01:00.0 5333:8811\n",
                           "driver.tab: 0 (adapter listed as supported)\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
}

TEST_F(DetectCommand, NoAdapterIsSaidHonestly) {
  std::string table = Write("driver.tab", "0 5333:8811 s3.drv ; Trio\n");
  // With --pci none there is no OEMHLP$, so no adapter can be found and the result is -3.
  ASSERT_EQ(Run("--pci none --table " + table), 0) << err;
  EXPECT_NE(out.find("OEMHLP$: not present\n"), std::string::npos) << out;
  EXPECT_NE(out.find("primary display adapter: none\n"), std::string::npos) << out;
  EXPECT_NE(out.find(": -3 (no adapter)\n"), std::string::npos) << out;
}

TEST_F(DetectCommand, RefusesABadListAndBadArguments) {
  std::string bus = Write("bus.lst", "00:00.0 8086:7030 06.00 0006\n00:09.0 1002:4754 03.00\n");
  EXPECT_EQ(Run("--pci " + bus), 1);
  EXPECT_NE(err.find("bus.lst:2: "), std::string::npos) << err;
  // Exit 2 marks a usage error: --table is missing its value, and --verbose is not an accepted
  // option.
  EXPECT_EQ(Run("--table"), 2);
  EXPECT_EQ(Run("--verbose"), 2);
}

TEST(DeviceListDocumentation, ExampleBusFindsTheCard) {
  std::ifstream doc(std::string(QUIVOX_SOURCE_DIR) + "/docs/pci-device-list.md");
  std::string line, example;
  bool inExample = false, inBlock = false;
  // Collects the lines of the first fenced block after the "### Example" heading. A second fence
  // line ends the loop.
  while (std::getline(doc, line)) {
    if (line == "### Example") inExample = true;
    else if (inExample && line.rfind("```", 0) == 0) {
      if (inBlock) break;
      inBlock = true;
    } else if (inBlock) example += line + "\n";
  }
  ASSERT_FALSE(example.empty());
  PciBus bus;
  std::string error;
  ASSERT_TRUE(ParsePciDeviceList(example, "example", bus, error)) << error;
  ResetDevices();
  UsePciBus(bus);
  const PciDeviceRecord* adapter = FindPrimaryDisplayAdapter();
  ASSERT_NE(adapter, nullptr);
  // Bit 31 set with bus 1, device 0, function 0 in the usual PCI configuration address layout.
  EXPECT_EQ(adapter->location, 0x80010000u);
  EXPECT_EQ(PciDeviceId(*adapter), 0x8811);
  // This test has no fixture, so it clears the shared device, OEMHLP$ and detection state itself.
  ResetOemhlp();
  ResetHwDetect();
}

}  // namespace
