// The walk and the choice of the primary display adapter, over simulated
// buses written as device lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "hwdetect/hwdetect.h"
#include "os2/devices.h"
#include "os2/oemhlp.h"

namespace {

std::string Where(const PciDeviceRecord& r) {
  char text[16];
  // Two hex digits for bus and device and one for function, so the longest result, "ff:1f.7", fits
  // in 16 bytes.
  std::snprintf(text, sizeof text, "%02x:%02x.%x", PciBusOf(r.location), PciDeviceOf(r.location),
                PciFunctionOf(r.location));
  return text;
}

class Detection : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    // Each walk must close every OEMHLP$ handle it opened, even on the paths where no adapter is
    // found.
    EXPECT_EQ(OpenDeviceCount(), 0) << "every OEMHLP$ open is closed again";
    Reset();
  }
  static void Reset() {
    ResetHwDetect();
    ResetOemhlp();
    ResetDevices();
  }
  // Fails the current test if the list does not parse, and otherwise makes the parsed bus the one
  // the walk probes.
  static void UseList(const std::string& list) {
    PciBus bus;
    std::string error;
    ASSERT_TRUE(ParsePciDeviceList(list, "bus.lst", bus, error)) << error;
    UsePciBus(bus);
  }
};

struct BusCase {
  const char* name;
  const char* source;    // "none" or a device list
  // The count from a separate counting walk, which must also match the number of records kept
  // after the adapter search.
  ULONG count;           // distinct functions the walk finds
  const char* primary;   // location of the adapter, "" for none
};

const BusCase kBuses[] = {
    {"no OEMHLP$", "none", 0, ""},
    {"no PCI BIOS", "bios none\n00:02.0 1002:4754 03.00 0003\n", 0, ""},
    {"BIOS version 0", "bios 0.0\n00:02.0 1002:4754 03.00 0003\n", 0, ""},
    {"empty bus", "bios 2.10\n", 0, ""},
    {"plain VGA", "00:00.0 8086:1237 06.00 0006\n00:02.0 1002:4754 03.00 0003\n", 2, "00:02.0"},
    {"XGA class", "00:04.0 1014:003a 03.01 0003\n", 1, "00:04.0"},
    {"3D controller is no display adapter", "00:04.0 10de:0020 03.02 0003\n", 1, ""},
    {"memory space off: passed over for a later enabled one",
     "00:02.0 1002:4754 03.00 0001\n00:05.0 5333:8811 03.00 0003\n", 2, "00:05.0"},
    {"I/O space off: passed over", "00:02.0 1002:4754 03.00 0002\n", 1, ""},
    {"first enabled adapter wins", "01:00.0 10de:0020 03.00 0007\n00:09.0 1002:4754 03.00 0003\n", 2,
     "00:09.0"},
    {"other display class with 3d3d", "00:06.0 3d3d:0009 03.80 0003\n", 1, "00:06.0"},
    {"other display class with 104c", "00:06.0 104c:3d07 03.80 0003\n", 1, "00:06.0"},
    {"other display class with another maker", "00:06.0 1002:4754 03.80 0003\n", 1, ""},
    {"old VGA-compatible class (0, 1)", "00:07.0 1023:9440 00.01 0003\n", 1, "00:07.0"},
    {"old class (0, 0) is no display adapter", "00:07.0 1023:9440 00.00 0003\n", 1, ""},
    {"single-function adapter on all eight functions",
     "00:00.0 8086:1237 06.00 0006\n00:0d.* 5333:8811 03.00 0003\n", 2, "00:0d.0"},
    {"multi-function device with equal device ids",
     "00:03.0 8086:7010 01.01 0005\n00:03.1 8086:7010 03.00 0003\n", 1, ""},
    {"multi-function device with different device ids",
     "00:03.0 8086:7010 01.01 0005\n00:03.1 8086:7011 03.00 0003\n", 2, "00:03.1"},
    {"vendor 0 functions are dropped", "00:02.0 0000:4754 03.00 0003\n", 0, ""},
    {"last bus 0 probes bus 0 only", "last-bus 0\n00:00.0 8086:1237 06.00 0006\n01:00.0 1002:4754 03.00 0003\n",
     1, ""},
    {"last bus from the highest bus listed", "00:00.0 8086:1237 06.00 0006\n02:00.0 1002:4754 03.00 0003\n", 2,
     "02:00.0"},
    {"bus above the reported last bus is never probed", "last-bus 1\n02:00.0 1002:4754 03.00 0003\n", 0, ""},
    {"full header form",
     "00:08.0 header 47541002 02900003 03000000 0 0 0 0 0 0 0 0 0 0 0 0 0\n", 1, "00:08.0"},
};

TEST_F(Detection, PrimaryAdapterOverSimulatedBuses) {
  for (const BusCase& c : kBuses) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so state left by the previous case is cleared before each new
    // bus is installed.
    Reset();
    if (std::string(c.source) == "none") UsePciSource("none");
    else UseList(c.source);
    EXPECT_EQ(CountPciDevices(), c.count);
    const PciDeviceRecord* adapter = FindPrimaryDisplayAdapter();
    EXPECT_EQ(PciDeviceCount(), c.count);
    EXPECT_EQ(adapter ? Where(*adapter) : "", c.primary);
    // The returned adapter must point into the walk's own record array, not to a copy.
    if (adapter) {
      EXPECT_GE(adapter, PciDevices());
      EXPECT_LT(adapter, PciDevices() + PciDeviceCount());
    }
  }
}

TEST_F(Detection, RecordsCarryTheWholeHeader) {
  UseList("00:0d.* 5333:8811 03.00.01 0007\n");
  const PciDeviceRecord* adapter = FindPrimaryDisplayAdapter();
  ASSERT_NE(adapter, nullptr);
  ASSERT_EQ(PciDeviceCount(), 1u);
  EXPECT_EQ(adapter->size, 104u);
  // With the usual layout, device 13 shifted left by 11 gives 0x6800 and bit 31 is added. The .*
  // entry still gives only one record because every function is the same device.
  EXPECT_EQ(adapter->location, 0x80006800u);  // bit 31, device 13
  EXPECT_EQ(adapter->reserved, 2u);
  // Device id in the high half, vendor in the low half. header[2] places class 03, subclass 00 and
  // interface 01 above a revision byte of 0.
  EXPECT_EQ(adapter->header[0], 0x88115333u);
  EXPECT_EQ(adapter->header[1], 0x00000007u);
  EXPECT_EQ(adapter->header[2], 0x03000100u);
  for (int i = 3; i < 16; ++i) EXPECT_EQ(adapter->header[i], 0u);
  for (UCHAR b : adapter->tail) EXPECT_EQ(b, 0);
}

TEST_F(Detection, ArrayBoundsAndSizeFieldsAreKept) {
  UseList("00:01.0 8086:0001 06.00 0006\n00:02.0 8086:0002 06.00 0006\n00:03.0 8086:0003 06.00 0006\n");
  PciDeviceRecord records[3] = {};
  PciDeviceRecord guard{};
  guard.size = 0xABCD;
  records[0].size = 104;
  records[1].size = 12;   // takes size, location and reserved only
  records[2] = guard;     // beyond the array the walk was given
  // The return value counts all three functions even though the caller's array only has room for
  // two, and records[2] stays exactly as the guard set it.
  EXPECT_EQ(EnumeratePciDevices(records, 2), 3u) << "counts every function, stores two";
  EXPECT_EQ(PciDeviceId(records[0]), 1);
  // Device 2 shifted left by 11 gives 0x1000, plus bit 31. A size of 12 covers size, location and
  // reserved only, so the header stays zero.
  EXPECT_EQ(records[1].location, 0x80001000u);
  EXPECT_EQ(records[1].header[0], 0u) << "no byte past the element's size field";
  EXPECT_EQ(records[2].size, 0xABCDu);
  EXPECT_EQ(records[2].header[0], 0u);
}

TEST_F(Detection, IsSameDeviceComparesBusDeviceAndDeviceIdOnly) {
  PciDeviceRecord a{}, b{};
  // 0x1800 is device 3, function 0, and 0x1900 is the same device at function 1. The 0x10000 bit
  // puts both on bus 1.
  a.location = 0x80011800u;
  b.location = 0x80011900u;  // same bus and device, function 1
  a.header[0] = 0x47541002;
  b.header[0] = 0x47545333;  // other vendor, same device id
  EXPECT_TRUE(IsSameDevice(b, a));
  b.header[0] = 0x47551002;
  EXPECT_FALSE(IsSameDevice(b, a));
  // With vendor 0, b counts as the same device even against an empty record whose device id and
  // location differ.
  b.header[0] = 0x47540000;  // vendor 0 is always dropped
  EXPECT_TRUE(IsSameDevice(b, PciDeviceRecord{}));
  b.header[0] = 0x47541002;
  b.location = 0x80021800u;  // same device number on another bus
  EXPECT_FALSE(IsSameDevice(b, a));
}

TEST_F(Detection, BiosQueryNeedsAnOpenDevice) {
  UCHAR mechanism = 0xEE, lastBus = 0xEE;
  // Nothing has opened OEMHLP$, so the query returns 0 and leaves both output bytes at the 0xEE
  // they were set to.
  EXPECT_EQ(QueryPciBios(&mechanism, &lastBus), 0);
  EXPECT_EQ(mechanism, 0xEE);
  EXPECT_EQ(ReadPciConfigDword(0, 0x80000000u), 0u);
}

}  // namespace
