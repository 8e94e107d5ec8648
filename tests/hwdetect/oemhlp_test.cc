// OEMHLP$ and DOS$ as devices: what each packet gets, and the two sources
// a bus is read from (device lists and sysfs).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os2/devices.h"
#include "os2/oemhlp.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace {

// SetUp and TearDown both reset the OEMHLP$ state and the device handles, so no bus or open handle
// passes from one test to the next; each test also gets its own temporary folder.
class Oemhlp : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOemhlp();
    ResetDevices();
    char tmpl[] = "/tmp/quivox-oemhlp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    ResetOemhlp();
    ResetDevices();
    fs::remove_all(dir);
  }
  // Creates any missing parent folders and returns the full path, so sysfs-shaped trees can be
  // built one file at a time.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // A failed open is reported with the device name and returns handle 0.
  HFILE Open(const char* name) {
    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(name, &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR)
        << name;
    return h;
  }
  std::string dir;
};

// One IOCtl request: dataMax is the data packet size offered, and data gives the expected first
// five bytes.
struct PacketCase {
  const char* name;
  ULONG category, function;
  std::vector<UCHAR> params;
  ULONG dataMax;
  APIRET rc;
  std::vector<UCHAR> data;   // expected data packet when rc is NO_ERROR
};

// One function at bus 0, device 2, function 0 (devfn 0x10), given as its full 16-dword header. The
// first dword 47541002 is vendor 1002 and device 4754, and the last is 0000010a. The BIOS query
// answers the version 2.10 with the bytes 2 and 0x10.
const char kBus[] =
    "bios 2.10\nmechanism 1\nlast-bus 1\n"
    "00:02.0 header 47541002 02900003 03000000 0000ff08 "
    "e0000008 0 0 0 0 0 0 0 0 0 0 0000010a\n";

// Read parameters are subfunction 3, bus, devfn, register and size. The data packet is a status
// byte followed by the value, low byte first, so offset 0 gives 02 10 54 47. Devfn 0x11 is the
// absent function 1 of device 2, and bus 9 lies past last-bus 1. Offset 0x40 is past the 64-byte
// header. A 3-byte read and a 4-byte read at offset 2 are refused, and the BIOS query needs a
// 5-byte data packet.
const PacketCase kPackets[] = {
    {"BIOS information", 0x80, 0x0B, {0x00}, 5, NO_ERROR, {0, 1, 2, 0x10, 1}},
    {"read vendor and device", 0x80, 0x0B, {0x03, 0, 0x10, 0, 4}, 5, NO_ERROR, {0, 0x02, 0x10, 0x54, 0x47}},
    {"read the last header dword", 0x80, 0x0B, {0x03, 0, 0x10, 60, 4}, 5, NO_ERROR, {0, 0x0a, 0x01, 0, 0}},
    {"read past the header is zero", 0x80, 0x0B, {0x03, 0, 0x10, 0x40, 4}, 5, NO_ERROR, {0, 0, 0, 0, 0}},
    {"read a word", 0x80, 0x0B, {0x03, 0, 0x10, 2, 2}, 5, NO_ERROR, {0, 0x54, 0x47, 0, 0}},
    {"read a byte", 0x80, 0x0B, {0x03, 0, 0x10, 11, 1}, 5, NO_ERROR, {0, 0x03, 0, 0, 0}},
    {"absent function reads all ones", 0x80, 0x0B, {0x03, 0, 0x11, 0, 4}, 5, NO_ERROR, {0, 0xff, 0xff, 0xff, 0xff}},
    {"bus beyond the last one reads all ones", 0x80, 0x0B, {0x03, 9, 0x10, 0, 4}, 5, NO_ERROR,
     {0, 0xff, 0xff, 0xff, 0xff}},
    {"unaligned register", 0x80, 0x0B, {0x03, 0, 0x10, 2, 4}, 5, ERROR_INVALID_PARAMETER, {}},
    {"read of three bytes", 0x80, 0x0B, {0x03, 0, 0x10, 0, 3}, 5, ERROR_INVALID_PARAMETER, {}},
    {"read with a short parameter packet", 0x80, 0x0B, {0x03, 0, 0x10, 0}, 5, ERROR_INVALID_PARAMETER, {}},
    {"BIOS query with a short data packet", 0x80, 0x0B, {0x00}, 4, ERROR_INVALID_PARAMETER, {}},
    {"empty parameter packet", 0x80, 0x0B, {}, 5, ERROR_INVALID_PARAMETER, {}},
    {"find device is not offered", 0x80, 0x0B, {0x01, 0x02, 0x10, 0x54, 0x47, 0}, 5, ERROR_BAD_COMMAND, {}},
    {"configuration writes are refused", 0x80, 0x0B, {0x04, 0, 0x10, 4, 4, 0, 0, 0, 0}, 5, ERROR_BAD_COMMAND, {}},
    {"other OEMHLP$ function", 0x80, 0x00, {0x00}, 5, ERROR_BAD_COMMAND, {}},
    {"other category", 0x81, 0x0B, {0x00}, 5, ERROR_INVALID_CATEGORY, {}},
};

// Every case shares one handle. The 8-byte buffer is filled with 0xEE first, so any byte written
// beyond the five offered would show at data[5].
TEST_F(Oemhlp, PacketsGetWhatADriverAnswers) {
  PciBus bus;
  std::string error;
  ASSERT_TRUE(ParsePciDeviceList(kBus, "bus.lst", bus, error)) << error;
  UsePciBus(bus);
  HFILE h = Open("OEMHLP$");
  for (const PacketCase& c : kPackets) {
    SCOPED_TRACE(c.name);
    std::vector<UCHAR> params = c.params;
    UCHAR data[8];
    std::fill(std::begin(data), std::end(data), 0xEE);
    ULONG paramsLength = params.size(), dataLength = c.dataMax;
    // The empty parameter case passes a null pointer with length 0.
    APIRET rc = DosDevIOCtl(h, c.category, c.function, params.empty() ? nullptr : params.data(),
                            params.size(), &paramsLength, data, c.dataMax, &dataLength);
    EXPECT_EQ(rc, c.rc);
    if (rc == NO_ERROR) {
      EXPECT_EQ(std::vector<UCHAR>(data, data + 5), c.data);
    }
    EXPECT_EQ(data[5], 0xEE) << "nothing written past the data packet";
  }
  // The second close fails, so the first one released the handle, and an IOCtl on it afterwards
  // fails the same way.
  EXPECT_EQ(DosClose(h), NO_ERROR);
  EXPECT_EQ(DosClose(h), ERROR_INVALID_HANDLE);
  UCHAR p = 0, d[5];
  EXPECT_EQ(DosDevIOCtl(h, 0x80, 0x0B, &p, 1, nullptr, d, 5, nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(Oemhlp, WithoutPciBiosEveryRequestFailsInItsStatus) {
  PciBus bus;
  bus.biosPresent = false;
  UsePciBus(bus);
  HFILE h = Open("\\DEV\\OEMHLP$");
  // The initialiser zeroes all five bytes; only the first one, subfunction 0 for the BIOS query,
  // is passed.
  UCHAR p[5] = {0x00}, d[5];
  EXPECT_EQ(DosDevIOCtl(h, 0x80, 0x0B, p, 1, nullptr, d, 5, nullptr), NO_ERROR);
  EXPECT_EQ(d[0], PCI_FUNC_NOT_SUPPORTED);
  DosClose(h);
}

TEST_F(Oemhlp, DeviceNames) {
  UsePciBus(PciBus{});
  for (const char* name : {"OEMHLP$", "oemhlp$", "\\DEV\\OEMHLP$", "/dev/OEMHLP$", "\\DEV\\DOS$"})
    DosClose(Open(name));
  HFILE h = 0;
  for (const char* name : {"OEMHLP", "C:\\OEMHLP$", "\\DEV\\NUL", "\\DEVOEMHLP$", ""})
    EXPECT_EQ(DosOpen(name, &h, nullptr, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0, nullptr), ERROR_FILE_NOT_FOUND)
        << name;
  UsePciSource("none");
  EXPECT_EQ(DosOpen("OEMHLP$", &h, nullptr, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenDeviceCount(), 0);
}

// Function 0xAB of category 0xD5 is answered and counted. The refused function and the refused
// category leave the count at 1.
TEST_F(Oemhlp, DosRestartIsCountedNotDone) {
  HFILE h = Open("\\DEV\\DOS$");
  EXPECT_EQ(DosDevIOCtl(h, 0xD5, 0xAB, nullptr, 0, nullptr, nullptr, 0, nullptr), NO_ERROR);
  EXPECT_EQ(DosDevIOCtl(h, 0xD5, 0xAC, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_BAD_COMMAND);
  EXPECT_EQ(DosDevIOCtl(h, 0x80, 0xAB, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_INVALID_CATEGORY);
  EXPECT_EQ(RestartRequests(), 1);
  EXPECT_EQ(DosClose(h), NO_ERROR);
}

// The device list is read when OEMHLP$ is opened. Rewriting it under an open handle changes
// nothing, and d[1], the low vendor byte, turns from 0x02 to 0x33 only after reopening.
TEST_F(Oemhlp, AnOpenHandleKeepsTheBusItWasOpenedWith) {
  std::string list = Write("bus.lst", "00:02.0 1002:4754 03.00 0003\n");
  UsePciSource(list);
  HFILE h = Open("OEMHLP$");
  Write("bus.lst", "00:02.0 5333:8811 03.00 0003\n");
  UCHAR p[5] = {0x03, 0, 0x10, 0, 4}, d[5];
  ASSERT_EQ(DosDevIOCtl(h, 0x80, 0x0B, p, 5, nullptr, d, 5, nullptr), NO_ERROR);
  EXPECT_EQ(d[1], 0x02);
  DosClose(h);
  h = Open("OEMHLP$");
  ASSERT_EQ(DosDevIOCtl(h, 0x80, 0x0B, p, 5, nullptr, d, 5, nullptr), NO_ERROR);
  EXPECT_EQ(d[1], 0x33) << "the next open reads the source again";
  DosClose(h);
}

// A source that fails to load makes the open fail with ERROR_OPEN_FAILED. The reason goes to
// stderr with the file name and, for a bad line, its number; the second line here lacks its
// command word.
TEST_F(Oemhlp, BrokenSourceCannotBeOpened) {
  UsePciSource(Write("bad.lst", "00:02.0 1002:4754 03.00 0003\n00:02.0 1002:4754 03.00\n"));
  HFILE h = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DosOpen("OEMHLP$", &h, nullptr, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0, nullptr), ERROR_OPEN_FAILED);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("bad.lst:2: "), std::string::npos) << said;
  UsePciSource(dir + "/missing.lst");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DosOpen("OEMHLP$", &h, nullptr, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0, nullptr), ERROR_OPEN_FAILED);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.lst: cannot be read"), std::string::npos);
}

struct ListError {
  std::string_view text;
  int line;
  const char* what;   // part of the message
};

const ListError kListErrors[] = {
    {"bios 2.10\nbios 2.10\n", 2, "given twice"},
    {"bios two\n", 1, "bios wants"},
    {"last-bus 100\n", 1, "last-bus wants"},
    {"mechanism\n", 1, "one value"},
    {"speed 33\n", 1, "unknown setting"},
    {"# fine\n\n00:20.0 1002:4754 03.00 0003\n", 3, "bad location"},
    {"000:02.0 1002:4754 03.00 0003\n", 1, "bad location"},
    {"00:02 1002:4754 03.00 0003\n", 1, "bad location"},
    {"00:02.8 1002:4754 03.00 0003\n", 1, "bad function"},
    {"00:02.0 1002-4754 03.00 0003\n", 1, "bad ids"},
    {"00:02.0 10020:4754 03.00 0003\n", 1, "bad ids"},
    {"00:02.0 1002:4754 0300 0003\n", 1, "bad class"},
    {"00:02.0 1002:4754 03.00.00.00 0003\n", 1, "bad class"},
    {"00:02.0 1002:4754 03.00 00003\n", 1, "bad command"},
    {"00:02.0 1002:4754 03.00\n", 1, "VENDOR:DEVICE CLASS COMMAND"},
    {"00:02.0 1002:4754 03.00 0003 extra\n", 1, "VENDOR:DEVICE CLASS COMMAND"},
    {"00:02.0 header 1 2 3\n", 1, "16 dwords"},
    {"00:02.0 header 1 2 3 4 5 6 7 8 9 a b c d e f 1g\n", 1, "bad header dword"},
    {"00:02.0 1002:4754 03.00 0003\r\n00:02.0 1002:4754 03.00 0003\r\n", 2, "already listed"},
    {"00:02.1 1002:4754 03.00 0003\n00:02.* 1002:4754 03.00 0003\n", 2, "already listed"},
    {"00:02.* 1002:4754 03.00 0003\n00:02.5 1002:4754 03.00 0003\n", 2, "already listed"},
    {"00:02.0 1002:4754 03.00 0003\n0\x01:02.0 1002:4754 03.00 0003\n", 2, "bad location"},
    {"00:02.0 1002:4754\0 03.00 0003\n"sv, 1, "NUL"},
};

// rfind at position 0 tests that the message starts with the file name and line number.
TEST_F(Oemhlp, DeviceListErrorsNameTheirLine) {
  for (const ListError& c : kListErrors) {
    std::string text(c.text);
    SCOPED_TRACE(text);
    PciBus bus;
    std::string error;
    ASSERT_FALSE(ParsePciDeviceList(text, "t.lst", bus, error));
    EXPECT_EQ(error.rfind("t.lst:" + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

// The list takes ';' and '#' comments, tabs, leading blanks and hex in either case. The class may
// carry a third byte, so 01.01.8a gives dword 8 as 0x01018a00, and the command fills dword 4.
// Devfn 0xff is device 1f function 7. Device 0d with '*' answers for devfn 0x68 to 0x6f yet stays
// one entry in functions. With no last-bus line, the last bus is the highest one listed.
TEST_F(Oemhlp, DeviceListForms) {
  PciBus bus;
  std::string error;
  ASSERT_TRUE(ParsePciDeviceList("; a hand-written bus\r\n"
                                 "bios 3.0   # version\n"
                                 "mechanism 2\n"
                                 "  1f:1F.7\t8086:7111  01.01.8a  5 ; IDE\n"
                                 "00:0d.* 5333:8811 3.0 7\n",
                                 "t.lst", bus, error))
      << error;
  EXPECT_EQ(bus.versionMajor, 3);
  EXPECT_EQ(bus.mechanism, 2);
  EXPECT_EQ(LastBusOf(bus), 0x1f);
  ASSERT_EQ(bus.functions.size(), 2u);
  EXPECT_EQ(ReadBusConfig(bus, 0x1f, 0xff, 0, 4), 0x71118086u);
  EXPECT_EQ(ReadBusConfig(bus, 0x1f, 0xff, 8, 4), 0x01018a00u);
  EXPECT_EQ(ReadBusConfig(bus, 0x1f, 0xff, 4, 4), 5u);
  for (UCHAR fn = 0; fn < 8; ++fn) EXPECT_EQ(ReadBusConfig(bus, 0, 0x68 | fn, 0, 4), 0x88115333u);
  EXPECT_EQ(ReadBusConfig(bus, 0, 0x70, 0, 4), 0xFFFFFFFFu);
}

// Only folders named 0000:BB:DD.F that hold a config file of at least 64 bytes and a device number
// up to 1f are taken, which leaves two functions. Devfn 0x28, device 5, stays all ones because it
// exists only in domain 1.
TEST_F(Oemhlp, SysfsFolderOfDomainZero) {
  // The header bytes are stored low byte first, so bytes 0 to 3 read back as the dword 0x47541002
  // and byte 11 is the class 0x03.
  std::string header(64, '\0');
  header[0] = 0x02, header[1] = 0x10, header[2] = 0x54, header[3] = 0x47, header[11] = 0x03;
  Write("sys/0000:00:02.0/config", header);
  Write("sys/0000:03:1f.7/config", header);
  Write("sys/0001:00:05.0/config", header);      // another domain
  Write("sys/0000:00:06.0/config", "\x02\x10");  // too short to say anything
  Write("sys/0000:00:07.0/vendor", "0x1002\n");   // no config at all
  Write("sys/0000:00:2a.0/config", header);      // no such device number
  fs::create_directories(dir + "/sys/not-a-function");
  PciBus bus;
  std::string error;
  ASSERT_TRUE(LoadPciSysfs(dir + "/sys", bus, error)) << error;
  ASSERT_EQ(bus.functions.size(), 2u);
  EXPECT_EQ(LastBusOf(bus), 3);
  EXPECT_EQ(ReadBusConfig(bus, 3, 0xff, 0, 4), 0x47541002u);
  EXPECT_EQ(ReadBusConfig(bus, 0, 0x10, 8, 4), 0x03000000u);
  EXPECT_EQ(ReadBusConfig(bus, 0, 0x28, 0, 4), 0xFFFFFFFFu);

  // Past the header the bytes are fetched when first asked for.
  std::string full(256, '\0');
  full.replace(0, 64, header);
  full[0x40] = 0x11, full[0x41] = 0x22, full[0xFF] = 0x7F;
  Write("sys/0000:00:02.0/config", full);
  ASSERT_TRUE(LoadPciSysfs(dir + "/sys", bus, error)) << error;
  EXPECT_EQ(ReadBusConfig(bus, 0, 0x10, 0x40, 2), 0x2211u);
  EXPECT_EQ(ReadBusConfig(bus, 0, 0x10, 0xFF, 1), 0x7Fu);
  EXPECT_EQ(ReadBusConfig(bus, 3, 0xff, 0x40, 4), 0u);  // a 64-byte file has nothing behind

  // A missing folder is no error: the load succeeds with biosPresent cleared.
  ASSERT_TRUE(LoadPciSysfs(dir + "/no-such-folder", bus, error));
  EXPECT_FALSE(bus.biosPresent) << "a host without sysfs PCI has no PCI BIOS";
}

// Each domain-0 function is checked against the kernel's own vendor and device files, so the devfn
// d*8+f and the byte order of the loaded config must agree with them. The test is skipped where
// the host has no sysfs PCI folder.
TEST_F(Oemhlp, SysfsAgreesWithTheKernelsOwnFields) {
  const char* sys = "/sys/bus/pci/devices";
  if (!fs::is_directory(sys)) GTEST_SKIP() << "no PCI bus on this host";
  PciBus bus;
  std::string error;
  ASSERT_TRUE(LoadPciSysfs(sys, bus, error)) << error;
  size_t domainZero = 0;
  for (const auto& entry : fs::directory_iterator(sys)) {
    std::string name = entry.path().filename();
    if (name.rfind("0000:", 0) != 0) continue;
    ++domainZero;
    unsigned b, d, f;
    ASSERT_EQ(std::sscanf(name.c_str(), "0000:%x:%x.%x", &b, &d, &f), 3);
    unsigned long vendor = 0, device = 0;
    std::ifstream(entry.path() / "vendor") >> std::hex >> vendor;
    std::ifstream(entry.path() / "device") >> std::hex >> device;
    EXPECT_EQ(ReadBusConfig(bus, b, d * 8 + f, 0, 4), device << 16 | vendor) << name;
  }
  EXPECT_EQ(bus.functions.size(), domainZero);
}

}  // namespace
