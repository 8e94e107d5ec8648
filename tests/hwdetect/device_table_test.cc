// The device table scan and the adapter check's result codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "hwdetect/hwdetect.h"
#include "os2/devices.h"
#include "os2/files.h"
#include "os2/machine.h"
#include "os2/oemhlp.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace {

// Packs the device id into the high 16 bits of the first header dword and the vendor into the low
// 16, so 1002:4754 becomes 0x47541002. header[2] is the dword at configuration offset 8, and its
// top byte 0x03 is the class that the bus lists below write as 03.00.
PciDeviceRecord Adapter(USHORT vendor, USHORT device) {
  PciDeviceRecord r{};
  r.size = PCI_RECORD_SIZE;
  // The device id is widened to ULONG before the shift, so an id of 0x8000 or more is never
  // shifted as an int.
  r.header[0] = ULONG{device} << 16 | vendor;
  r.header[2] = 0x03000000;
  return r;
}

// Through a real stream, as the check reads it.
int Match(std::string_view table, const PciDeviceRecord& adapter, int* supported) {
  // The table goes into a temporary file that is rewound first, so MatchDeviceTable starts at byte
  // 0 of a stream it can seek and measure.
  std::FILE* f = std::tmpfile();
  std::fwrite(table.data(), 1, table.size(), f);
  std::rewind(f);
  int matched = MatchDeviceTable(adapter, f, supported);
  std::fclose(f);
  return matched;
}

// One table and the result a scan for 1002:4754 should give; supported is compared only when
// matched is 1.
struct TableCase {
  const char* name;
  std::string_view table;
  int matched;     // 1 or 0
  int supported;   // flag output when matched
};

// The adapter looked for is 1002:4754.
const TableCase kTables[] = {
    {"supported", "0 1002:4754 mach64.drv.Jan.09.2001.01.04.26     ; ATI 3D Rage\r\n", 1, 1},
    {"listed, not supported", "1 1002:4754 mach64.drv ; ATI\n", 1, 0},
    {"any other flag is not supported", "x 1002:4754 mach64.drv ; ATI\n", 1, 0},
    {"0x prefixes and tabs", "0\t0x1002:0X4754\t\ta\t\t;\n", 1, 1},
    {"blanks before the vendor id", "0    1002:4754 drv ;\n", 1, 1},
    {"ids kept in 16 bits", "0 11002:14754 drv ;\n", 1, 1},
    {"other ids", "0 1002:4755 drv ;\n0 1003:4754 drv ;\n", 0, 0},
    {"empty table", "", 0, 0},
    {"only line ends", "\r\n\n\r\r", 0, 0},
    {"comment lines never match", "; 1002:4754 drv ;\n;0 1002:4754 drv ;\n", 0, 0},
    {"comment then entry", ";x\r\n\r\n0 1002:4754 drv x\r", 1, 1},
    {"CR-only line ends", "1 5333:8811 drv ;\r0 1002:4754 drv ;\r", 1, 1},
    {"first of duplicate lines decides", "1 1002:4754 a ;\n0 1002:4754 b ;\n", 1, 0},
    {"last line ends right after the driver token", "0 5333:8811 a ;\n0 1002:4754 drv", 0, 0},
    {"line end right after the driver token", "0 1002:4754 drv\n0 1002:4754 drv ;\n", 0, 0},
    {"entry cut after its device id ends the scan", "0 5333:8811\n0 1002:4754 drv ;\n", 0, 0},
    {"entry cut after the gap ends the scan", "0 5333:8811   \n0 1002:4754 drv ;\n", 0, 0},
    {"entry without a colon ends the scan", "0 1002 4754 drv ;\n0 1002:4754 drv ;\n", 0, 0},
    {"flag alone on its line ends the scan", "0\n0 1002:4754 drv ;\n", 0, 0},
    {"flag at the end of the table", "0", 0, 0},
    {"a match before a cut line counts", "0 1002:4754 drv ;\n0 5333:8811\n", 1, 1},
    {"vendor without digits never matches", "0 zz:4754 drv ;\n0 1002:4754 drv ;\n", 1, 1},
    {"device id without digits never matches", "0 1002:g drv ;\n", 0, 0},
    {"bare 0x prefix reads as zero", "0 0x:4754 drv ;\n", 0, 0},
    {"NUL bytes are just bytes", "\0 1002:4754 d\0v ;\n"sv, 1, 0},
    {"rest of the line is anything", "0 1002:4754 drv \x01\xff:;\t\n", 1, 1},
};

// The cases set out the line rules. Flag 0 means supported and any other flag means only listed.
// Ids are hex with an optional 0x and are cut to 16 bits, so 11002 reads as 1002. The driver token
// must be followed by more text before the line ends, and ';' starts a comment line. The first
// matching line decides. A line that stops short or lacks the colon ends the whole scan: later
// lines are never read, but a match found earlier still counts.
TEST(DeviceTable, MatchingLines) {
  const PciDeviceRecord adapter = Adapter(0x1002, 0x4754);
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.name);
    // -7 is a value the scan never writes, so finding it afterwards proves the flag output was
    // left alone.
    int supported = -7;
    EXPECT_EQ(Match(c.table, adapter, &supported), c.matched);
    if (c.matched) EXPECT_EQ(supported, c.supported);
    else EXPECT_EQ(supported, -7) << "flag output untouched without a match";
  }
  // Ids with letters, in either case.
  for (std::string_view table : {"0 5333:8c2e s3 ;\n"sv, "0 5333:8C2E s3 ;\n"sv, "0 0X5333:0x8c2E s3 ;\n"sv}) {
    int supported = 0;
    EXPECT_EQ(Match(table, Adapter(0x5333, 0x8C2E), &supported), 1) << table;
    EXPECT_EQ(supported, 1);
  }
}

// Each unreadable stream gives -1 rather than 0, and AdapterStatusFor turns that -1 into
// ADAPTER_NO_TABLE.
TEST(DeviceTable, UnreadableTables) {
  const PciDeviceRecord adapter = Adapter(0x1002, 0x4754);
  int supported = 0;
  EXPECT_EQ(MatchDeviceTable(adapter, nullptr, &supported), -1);
  // Bigger than a device table can sensibly be: refused, not allocated.
  std::FILE* f = std::tmpfile();
  // ftruncate grows the file to one byte past the limit without writing it, so the size check
  // fails before any read or allocation.
  ASSERT_EQ(ftruncate(fileno(f), MAX_DEVICE_TABLE_BYTES + 1), 0);
  EXPECT_EQ(MatchDeviceTable(adapter, f, &supported), -1);
  EXPECT_EQ(AdapterStatusFor(adapter, f), ADAPTER_NO_TABLE);
  std::fclose(f);
  // A stream that cannot seek cannot tell its length.
  int fds[2];
  // A pipe reports no length even after its write end is closed with a valid, matching 16-byte
  // line inside. So the -1 comes from the missing length, not from the text.
  ASSERT_EQ(pipe(fds), 0);
  std::FILE* pipeIn = fdopen(fds[0], "rb");
  ASSERT_EQ(write(fds[1], "0 1002:4754 d ;\n", 16), 16);
  close(fds[1]);
  EXPECT_EQ(MatchDeviceTable(adapter, pipeIn, &supported), -1);
  std::fclose(pipeIn);
}

// CheckDisplayAdapter on a machine: the table is an OS/2 name in the
// current directory, the bus a device list.
class AdapterCheck : public ::testing::Test {
 protected:
  // Drive C: is a folder under a new temporary directory and is also the boot drive, and the bus
  // is read from bus.lst there. The three resets drop state left by earlier tests before any check
  // runs.
  void SetUp() override {
    char tmpl[] = "/tmp/quivox-check-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs::create_directories(dir + "/c");
    Machine m;
    m.drives['C'] = dir + "/c";
    m.bootDrive = 'C';
    m.pciSource = dir + "/bus.lst";
    UseMachine(m);
    ResetOemhlp();
    ResetDevices();
    ResetHwDetect();
  }
  void TearDown() override {
    ResetHwDetect();
    fs::remove_all(dir);
  }
  // Each bus line gives the location, VENDOR:DEVICE, class and command word.
  void Bus(const std::string& list) { std::ofstream(dir + "/bus.lst") << list; }
  // Written in binary so CR and LF reach the file exactly as given.
  void Table(const std::string& text) { std::ofstream(dir + "/c/driver.tab", std::ios::binary) << text; }
  std::string dir;
};

struct CheckCase {
  const char* name;
  const char* bus;
  const char* table;   // nullptr: no driver.tab
  int status;
};

// A command word of 0000 counts as no adapter even when the table lists the ids. Class 06.00 is
// not an adapter, and a 'bios none' line hides the whole bus.
const CheckCase kChecks[] = {
    {"supported", "00:02.0 1002:4754 03.00 0003\n", "0 1002:4754 mach64.drv ; ATI\n", ADAPTER_SUPPORTED},
    {"not supported", "00:02.0 1002:4754 03.00 0003\n", "1 1002:4754 mach64.drv ; ATI\n", ADAPTER_NOT_SUPPORTED},
    {"not listed", "00:02.0 1002:4754 03.00 0003\n", "0 5333:8811 s3.drv ; S3\n", ADAPTER_NOT_LISTED},
    {"no table", "00:02.0 1002:4754 03.00 0003\n", nullptr, ADAPTER_NO_TABLE},
    {"no adapter, no table", "00:00.0 8086:1237 06.00 0006\n", nullptr, ADAPTER_NONE},
    {"no adapter, listed table", "00:02.0 1002:4754 03.00 0000\n", "0 1002:4754 m ; A\n", ADAPTER_NONE},
    {"no PCI BIOS", "bios none\n00:02.0 1002:4754 03.00 0003\n", "0 1002:4754 m ; A\n", ADAPTER_NONE},
};

// The table is removed on each pass, so the nullptr cases really run without one. An
// OpenDeviceCount of 0 shows the check closed every device it opened.
TEST_F(AdapterCheck, ResultCodes) {
  const char* const argv[] = {"install", "driver.tab"};
  for (const CheckCase& c : kChecks) {
    SCOPED_TRACE(c.name);
    fs::remove(dir + "/c/driver.tab");
    Bus(c.bus);
    if (c.table) Table(c.table);
    EXPECT_EQ(CheckDisplayAdapter(2, argv), c.status);
    EXPECT_EQ(OpenDeviceCount(), 0);
  }
}

// The name is resolved as an OS/2 path. At first the current directory is the root of C:, so the
// bare name misses \Zova. The full upper-case path finds Driver.TAB on the host, and after
// changing into \zova the bare name finds it too.
TEST_F(AdapterCheck, TableNameIsAnOs2PathInTheCurrentDirectory) {
  Bus("00:02.0 1002:4754 03.00 0003\n");
  fs::create_directories(dir + "/c/Zova");
  std::ofstream(dir + "/c/Zova/Driver.TAB") << "0 1002:4754 m ; A\n";
  const char* const inRoot[] = {"install", "driver.tab"};
  EXPECT_EQ(CheckDisplayAdapter(2, inRoot), ADAPTER_NO_TABLE);
  const char* const path[] = {"install", "C:\\ZOVA\\DRIVER.TAB"};
  EXPECT_EQ(CheckDisplayAdapter(2, path), ADAPTER_SUPPORTED);
  ASSERT_EQ(DosSetCurrentDir("\\zova"), NO_ERROR);
  EXPECT_EQ(CheckDisplayAdapter(2, inRoot), ADAPTER_SUPPORTED);
}

// Fewer than two arguments give ADAPTER_NONE, while the same bus and table give ADAPTER_SUPPORTED
// once both arguments are passed.
TEST_F(AdapterCheck, TooFewArgumentsMeanNoAdapter) {
  Bus("00:02.0 1002:4754 03.00 0003\n");
  Table("0 1002:4754 m ; A\n");
  const char* const argv[] = {"install", "driver.tab"};
  EXPECT_EQ(CheckDisplayAdapter(1, argv), ADAPTER_NONE);
  EXPECT_EQ(CheckDisplayAdapter(0, nullptr), ADAPTER_NONE);
  EXPECT_EQ(CheckDisplayAdapter(2, argv), ADAPTER_SUPPORTED);
}

}  // namespace
