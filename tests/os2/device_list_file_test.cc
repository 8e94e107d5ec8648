// A PCI device list that is a folder or never ends is refused by name.
#include <gtest/gtest.h>

#include <string>

#include "os2/oemhlp.h"

namespace {

TEST(DeviceListFile, AFolderOrAnEndlessFileIsRefused) {
  struct {
    const char* path;
    const char* message;
  } cases[] = {
      {"/dev/zero", "/dev/zero: is larger than 4194304 bytes"},
      {"/", "/: is a folder, not a file"},
  };
  for (const auto& c : cases) {
    PciBus bus;
    std::string error;
    EXPECT_FALSE(LoadPciDeviceList(c.path, bus, error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
