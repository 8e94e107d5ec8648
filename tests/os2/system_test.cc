/*
 * Checks the emulated system-information and disk-space calls against the machine the fixture sets
 * up. Each change to machine is followed by Reinstall before it is queried. Host free space on the
 * real drive is compared with a tolerance, because other work shares that disk.
 */
#include <sys/statvfs.h>

#include <cstring>

#include "os2/system.h"
#include "os2_fixture.h"

namespace {

class SystemValues : public os2test::MachineTest {};

TEST_F(SystemValues, EveryIndexAndTheBootDrive) {
  ULONG v[23] = {};
  // Each index i is returned in v[i - 1].
  ASSERT_EQ(DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_COMP_LENGTH, v, sizeof v), NO_ERROR);
  EXPECT_EQ(v[QSV_MAX_PATH_LENGTH - 1], 260u);
  EXPECT_EQ(v[QSV_BOOT_DRIVE - 1], 3u);
  EXPECT_EQ(v[QSV_VERSION_MAJOR - 1], 20u);
  EXPECT_EQ(v[QSV_VERSION_MINOR - 1], 45u);
  EXPECT_EQ(v[QSV_MAX_COMP_LENGTH - 1], 255u);
  EXPECT_EQ(v[10 - 1], 4096u);  // page size
  EXPECT_GT(v[17 - 1], 0u);     // physical memory

  machine.bootDrive = 'D';
  Reinstall();
  ULONG boot = 0;
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), NO_ERROR);
  // Drives count from A as 1, so boot drive D reads back as 4.
  EXPECT_EQ(boot, 4u);

  struct Bad {
    ULONG first, last, bytes;
    APIRET rc;
  };
  // Index 0, a last index of 24, and a first index after the last are refused as bad parameters.
  // Indices 1 to 23 are valid but need 92 bytes, so a 91-byte buffer overflows.
  const Bad bad[] = {{0, 1, 8, ERROR_INVALID_PARAMETER},
                     {1, 24, 96, ERROR_INVALID_PARAMETER},
                     {5, 4, 8, ERROR_INVALID_PARAMETER},
                     {1, 23, 91, ERROR_BUFFER_OVERFLOW}};
  for (const Bad& b : bad) {
    // Tags each row by its range, e.g. 123 for indices 1 to 23.
    SCOPED_TRACE(b.first * 100 + b.last);
    EXPECT_EQ(DosQuerySysInfo(b.first, b.last, v, b.bytes), b.rc);
  }
  EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
}

// The way the start-up turns the answer into megabytes.
double Megabytes(const FSALLOCATE& fs) {
  // Multiplies free units by sectors per unit and bytes per sector, then divides by 2^20.
  return double(fs.cUnitAvail) * fs.cSectorUnit * fs.cbSector / 1048576.0;
}

TEST_F(SystemValues, FreeSpaceOverrideIsExact) {
  // The values sit on both sides of powers of two such as 2^24 and reach 2^32 - 1. The unit and
  // sector sizes reported must therefore survive the truncating cast below exactly.
  const uint64_t values[] = {0, 3, 4, 14, 15, 16, 4095, 16777215, 16777216, 4294967295ull};
  for (uint64_t mb : values) {
    SCOPED_TRACE(mb);
    machine.freeSpaceMb['D'] = mb;
    Reinstall();
    FSALLOCATE fs{};
    // Drive 4 is D, the drive whose override was just set.
    ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(static_cast<uint64_t>(Megabytes(fs)), mb);
    // The total unit count may never be below the available count.
    EXPECT_GE(fs.cUnit, fs.cUnitAvail);
  }
}

TEST_F(SystemValues, RealFreeSpaceAndErrors) {
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(c.c_str(), &vfs), 0);
  double hostMb = double(vfs.f_bavail) * vfs.f_frsize / 1048576.0;
  FSALLOCATE fs{};
  ASSERT_EQ(DosQueryFSInfo(0, FSIL_ALLOC, &fs, sizeof fs), NO_ERROR);  // current drive C:
  EXPECT_NEAR(Megabytes(fs), hostMb, 64.0);  // the disk is shared with other work
  EXPECT_EQ(fs.cbSector, 512);

  // Drive 5 (E) and drive 27, past Z, are both refused here.
  EXPECT_EQ(DosQueryFSInfo(5, FSIL_ALLOC, &fs, sizeof fs), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo(27, FSIL_ALLOC, &fs, sizeof fs), ERROR_INVALID_DRIVE);
  EXPECT_EQ(DosQueryFSInfo(3, 2, &fs, sizeof fs), ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &fs, 17), ERROR_BUFFER_OVERFLOW);
}

}  // namespace
