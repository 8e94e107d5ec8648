/*
 * Tests reading and writing a path's standard file information (size, three date and time pairs
 * and the attribute bits) through DosQueryPathInfo and DosSetPathInfo, and how those attributes
 * govern deletion, writing, renames and copies. The PathInfo suite runs twice through its
 * parameter: once storing attributes in host extended attributes and once in a sidecar file,
 * chosen with ForceAttributeSidecar before each test body. Date, Time and SameStamp build and
 * compare stamps, so comparisons go through the same packed 16-bit form the layer stores.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include "os2/files.h"
#include "os2/pathinfo.h"
#include "os2_fixture.h"

namespace {

using os2test::Exists;
using os2test::ReadFile;
using os2test::WriteFile;

// Years count from 1980, so Date(2001, 2, 3) stores year 21.
FDATE Date(int y, int m, int d) {
  FDATE f{};
  f.year = static_cast<USHORT>(y - 1980);
  f.month = static_cast<USHORT>(m);
  f.day = static_cast<USHORT>(d);
  return f;
}
// Seconds are kept in two-second steps: Time(4, 5, 6) stores twosecs 3, and an odd second would
// come back one lower, which is why the tests pass even seconds.
FTIME Time(int h, int m, int s) {
  FTIME t{};
  t.hours = static_cast<USHORT>(h);
  t.minutes = static_cast<USHORT>(m);
  t.twosecs = static_cast<USHORT>(s / 2);
  return t;
}
// Compares the packed 16-bit words rather than the bit fields one by one.
bool SameStamp(FDATE a, FTIME b, FDATE c, FTIME d) {
  return UshortFromFdate(a) == UshortFromFdate(c) && UshortFromFtime(b) == UshortFromFtime(d);
}

// The failure message names the path, since many calls share this helper.
FILESTATUS3 Query(const char* path) {
  FILESTATUS3 fs{};
  EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &fs, sizeof fs), NO_ERROR) << path;
  return fs;
}

// Each test runs once with extended attributes and once with the sidecar.
class PathInfo : public os2test::MachineTest, public ::testing::WithParamInterface<bool> {
 protected:
  // GetParam() true selects the sidecar store; the 5000-byte file is written straight on the host,
  // outside the layer.
  void SetUp() override {
    MachineTest::SetUp();
    ForceAttributeSidecar(GetParam());
    WriteFile(c + "/ZOVA/GRAPHICS.BPD", std::string(5000, 'x'));
  }
};

TEST(PackedStamps, BitLayout) {
  // 2025-03-15 13:45:30 as an archive's DOS time stamp.
  uint32_t stamp = (((45u << 9) | (3u << 5) | 15u) << 16) | ((13u << 11) | (45u << 5) | 15u);
  FDATE d = FdateFromUshort(static_cast<USHORT>(stamp >> 16));
  FTIME t = FtimeFromUshort(static_cast<USHORT>(stamp & 0xFFFF));
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.year, 45);
  EXPECT_EQ(t.hours, 13);
  EXPECT_EQ(t.minutes, 45);
  EXPECT_EQ(t.twosecs, 15);
  EXPECT_EQ(UshortFromFdate(d), stamp >> 16);
  EXPECT_EQ(UshortFromFtime(t), stamp & 0xFFFF);
}

TEST_P(PathInfo, RoundTrip) {
  const char* path = "c:\\zova\\graphics.bpd";
  FILESTATUS3 fs = Query(path);
  EXPECT_EQ(fs.cbFile, 5000u);
  // Allocated size is only required to cover the file, since the host's block size decides it.
  EXPECT_GE(fs.cbFileAlloc, 5000u);
  EXPECT_EQ(fs.attrFile, FILE_NORMAL);

  fs.fdateCreation = Date(2001, 2, 3);
  fs.ftimeCreation = Time(4, 5, 6);
  fs.fdateLastAccess = Date(2010, 6, 30);
  fs.ftimeLastAccess = Time(12, 0, 58);
  fs.fdateLastWrite = Date(2020, 12, 31);
  fs.ftimeLastWrite = Time(23, 59, 58);
  fs.attrFile = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED | FILE_DIRECTORY;  // directory bit ignored
  fs.cbFile = 1;  // ignored
  ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);

  FILESTATUS3 back = Query("C:\\ZOVA\\GRAPHICS.BPD");
  EXPECT_TRUE(SameStamp(back.fdateCreation, back.ftimeCreation, Date(2001, 2, 3), Time(4, 5, 6)));
  EXPECT_TRUE(SameStamp(back.fdateLastAccess, back.ftimeLastAccess, Date(2010, 6, 30), Time(12, 0, 58)));
  EXPECT_TRUE(SameStamp(back.fdateLastWrite, back.ftimeLastWrite, Date(2020, 12, 31), Time(23, 59, 58)));
  // Only the directory bit is dropped, and the size set to 1 does not shrink the file.
  EXPECT_EQ(back.attrFile, FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  EXPECT_EQ(back.cbFile, 5000u);

  // With the sidecar the attributes go to a file at the drive's root; otherwise to the
  // user.os2.attr extended attribute, which holds the kept bits as the two hex digits 26: hidden,
  // system and archived without the directory bit.
  if (GetParam()) {
    EXPECT_TRUE(Exists(c + "/EA DATA. SF"));
  } else {
    char value[8] = {};
    ASSERT_EQ(::getxattr((c + "/ZOVA/GRAPHICS.BPD").c_str(), "user.os2.attr", value, sizeof value), 2);
    EXPECT_STREQ(value, "26");
  }

  // Zero pairs are left as they are.
  FILESTATUS3 partial{};
  partial.fdateLastWrite = Date(1999, 9, 9);
  partial.ftimeLastWrite = Time(9, 9, 8);
  partial.attrFile = FILE_ARCHIVED;
  // Creation and access pairs are zero in partial, so only last write and the attributes change;
  // DSPI_WRTTHRU is accepted as well as 0.
  ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &partial, sizeof partial, DSPI_WRTTHRU), NO_ERROR);
  back = Query(path);
  EXPECT_TRUE(SameStamp(back.fdateCreation, back.ftimeCreation, Date(2001, 2, 3), Time(4, 5, 6)));
  EXPECT_TRUE(SameStamp(back.fdateLastAccess, back.ftimeLastAccess, Date(2010, 6, 30), Time(12, 0, 58)));
  EXPECT_TRUE(SameStamp(back.fdateLastWrite, back.ftimeLastWrite, Date(1999, 9, 9), Time(9, 9, 8)));
  EXPECT_EQ(back.attrFile, FILE_ARCHIVED);
}

TEST_P(PathInfo, ImpossibleStampsChangeNothing) {
  const char* path = "C:\\ZOVA\\GRAPHICS.BPD";
  FILESTATUS3 before = Query(path);
  struct Case {
    const char* what;
    FDATE date;
    FTIME time;
  };
  // 1981 is no leap year, so February 29 fails there; s60 sets twosecs to 30, which is 60 seconds.
  FDATE feb30 = Date(2000, 2, 30), feb29 = Date(1981, 2, 29), month13 = Date(2000, 1, 1);
  month13.month = 13;
  FDATE month0 = Date(2000, 1, 1);
  month0.month = 0;
  FDATE day0 = Date(2000, 1, 1);
  day0.day = 0;
  FTIME h24 = Time(0, 0, 0), m60 = Time(0, 0, 0), s60 = Time(0, 0, 0);
  h24.hours = 24;
  m60.minutes = 60;
  s60.twosecs = 30;
  const Case cases[] = {
      {"February 30", feb30, Time(1, 0, 0)}, {"February 29 of 1981", feb29, Time(1, 0, 0)},
      {"month 13", month13, Time(1, 0, 0)},   {"month 0", month0, Time(1, 0, 0)},
      {"day 0", day0, Time(1, 0, 0)},         {"hour 24", Date(2000, 1, 1), h24},
      {"minute 60", Date(2000, 1, 1), m60},   {"second 60", Date(2000, 1, 1), s60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FILESTATUS3 fs = before;
    fs.fdateLastWrite = k.date;
    fs.ftimeLastWrite = k.time;
    // The read-only bit rides along with each bad stamp; the memcmp after the call shows it was
    // not applied either, so a bad stamp rejects the whole call.
    fs.attrFile = FILE_READONLY;
    EXPECT_EQ(DosSetPathInfo(path, FIL_STANDARD, &fs, sizeof fs, 0), ERROR_INVALID_PARAMETER);
    FILESTATUS3 after = Query(path);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
  }
}

TEST_P(PathInfo, CallErrorsAndFolders) {
  FILESTATUS3 fs{};
  // Level 2 is not FIL_STANDARD; a 23-byte buffer is short of the structure, and the query and set
  // calls report that with different codes.
  EXPECT_EQ(DosQueryPathInfo("C:\\ZOVA\\GRAPHICS.BPD", 2, &fs, sizeof fs), ERROR_INVALID_LEVEL);
  EXPECT_EQ(DosQueryPathInfo("C:\\ZOVA\\GRAPHICS.BPD", FIL_STANDARD, &fs, 23), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(DosSetPathInfo("C:\\ZOVA\\GRAPHICS.BPD", FIL_STANDARD, &fs, 23, 0), ERROR_INSUFFICIENT_BUFFER);
  // A missing last component gives ERROR_FILE_NOT_FOUND, a missing folder before it
  // ERROR_PATH_NOT_FOUND, and Q: is no drive of the machine.
  EXPECT_EQ(DosQueryPathInfo("C:\\ZOVA\\NONE", FIL_STANDARD, &fs, sizeof fs), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("C:\\NONE\\NONE", FIL_STANDARD, &fs, sizeof fs), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(DosSetPathInfo("C:\\NONE", FIL_STANDARD, &fs, sizeof fs, 0), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosQueryPathInfo("Q:\\NONE", FIL_STANDARD, &fs, sizeof fs), ERROR_INVALID_DRIVE);

  // Folders report FILE_DIRECTORY and size 0, and other bits can be set alongside the directory
  // bit.
  fs = Query("C:\\zova");
  EXPECT_EQ(fs.attrFile, FILE_DIRECTORY);
  EXPECT_EQ(fs.cbFile, 0u);
  fs.attrFile = FILE_DIRECTORY | FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\zova", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  EXPECT_EQ(Query("C:\\ZOVA").attrFile, FILE_DIRECTORY | FILE_HIDDEN);

  // A host file without write permission reads as read-only.
  WriteFile(c + "/locked.txt", "x");
  ::chmod((c + "/locked.txt").c_str(), 0444);
  EXPECT_EQ(Query("C:\\LOCKED.TXT").attrFile, FILE_READONLY);
}

TEST_P(PathInfo, ReadOnlyBlocksChangesUntilCleared) {
  const char* path = "C:\\ZOVA\\GRAPHICS.BPD";
  WriteFile(c + "/other.txt", "other");
  FILESTATUS3 fs = Query(path);
  fs.attrFile = FILE_READONLY | FILE_ARCHIVED;
  ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);

  struct Case {
    const char* what;
    bool (*blocked)(const char*);
  };
  // Each entry returns true only when the change is refused; the content is checked after every
  // one, so a case that truncated the file before failing would show.
  const Case cases[] = {
      {"DosDelete", [](const char* p) { return DosDelete(p) == ERROR_ACCESS_DENIED; }},
      {"Os2Remove", [](const char* p) { return Os2Remove(p) == -1 && errno == EACCES; }},
      {"fopen wb", [](const char* p) { return Os2Fopen(p, "wb") == nullptr && errno == EACCES; }},
      {"fopen ab", [](const char* p) { return Os2Fopen(p, "ab") == nullptr; }},
      {"fopen r+b", [](const char* p) { return Os2Fopen(p, "r+b") == nullptr; }},
      {"open write", [](const char* p) { return Os2OpenFd(p, O_WRONLY) == -1; }},
      {"open read-write", [](const char* p) { return Os2OpenFd(p, O_RDWR) == -1; }},
      {"open truncate", [](const char* p) { return Os2OpenFd(p, O_RDONLY | O_TRUNC) == -1; }},
      {"copy over", [](const char* p) { return DosCopy("C:\\other.txt", p, DCPY_EXISTING) == ERROR_ACCESS_DENIED; }},
      {"rename over", [](const char* p) { return Os2Rename("C:\\other.txt", p) == -1; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_TRUE(k.blocked(path));
    EXPECT_EQ(ReadFile(c + "/ZOVA/GRAPHICS.BPD"), std::string(5000, 'x'));
  }
  // Reading stays allowed, and none of the refused attempts altered the attribute bits.
  std::FILE* f = Os2Fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(Query(path).attrFile, FILE_READONLY | FILE_ARCHIVED);

  // What the file placement does: write the information back with no
  // attributes, then delete.
  fs = Query(path);
  fs.attrFile = FILE_NORMAL;
  ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  EXPECT_EQ(DosDelete(path), NO_ERROR);
  EXPECT_FALSE(Exists(c + "/ZOVA/GRAPHICS.BPD"));

  // A new file of the same name starts without attributes.
  f = Os2Fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(Query(path).attrFile, FILE_NORMAL);

  // A read-only folder cannot be removed either.
  ASSERT_EQ(DosCreateDir("C:\\RO"), NO_ERROR);
  fs = Query("C:\\RO");
  fs.attrFile = FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\RO", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  EXPECT_EQ(DosDeleteDir("C:\\RO"), ERROR_ACCESS_DENIED);
}

TEST_P(PathInfo, AttributesFollowRenames) {
  WriteFile(c + "/dir/f.txt", "f");
  FILESTATUS3 fs = Query("C:\\dir\\f.txt");
  fs.attrFile = FILE_HIDDEN;
  fs.fdateCreation = Date(1995, 5, 5);
  fs.ftimeCreation = Time(5, 5, 4);
  ASSERT_EQ(DosSetPathInfo("C:\\dir\\f.txt", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  // Renaming the folder carries the attributes and creation stamp of the file inside; the lookup
  // under another case still finds it.
  ASSERT_EQ(Os2Rename("C:\\dir", "C:\\dir2"), 0);
  FILESTATUS3 back = Query("C:\\dir2\\F.TXT");
  EXPECT_EQ(back.attrFile, FILE_HIDDEN);
  EXPECT_TRUE(SameStamp(back.fdateCreation, back.ftimeCreation, Date(1995, 5, 5), Time(5, 5, 4)));
  // A move to drive D keeps the attribute bits too.
  ASSERT_EQ(Os2Rename("C:\\dir2\\f.txt", "D:\\g.txt"), 0);
  EXPECT_EQ(Query("D:\\G.TXT").attrFile, FILE_HIDDEN);
}

TEST_P(PathInfo, CopyKeepsAttributesAndTimes) {
  const char* src = "C:\\ZOVA\\GRAPHICS.BPD";
  FILESTATUS3 fs = Query(src);
  fs.fdateCreation = Date(2003, 3, 3);
  fs.ftimeCreation = Time(3, 3, 2);
  fs.fdateLastWrite = Date(2004, 4, 4);
  fs.ftimeLastWrite = Time(4, 4, 4);
  fs.attrFile = FILE_ARCHIVED | FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo(src, FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  WriteFile(c + "/CONFIG.SYS", "new config");
  WriteFile(c + "/CONFIG.QRX", "old backup");
  WriteFile(c + "/log.txt", "one ");

  struct Case {
    const char* what;
    const char* source;
    const char* target;
    ULONG option;
    APIRET rc;
    const char* hostTarget;  // below the C: folder; checked when given
    const char* content;
  };
  // Cases run in order and build on each other: the first leaves CONFIG.QRX alone, the second
  // overwrites it, and the append adds "new config" to the "one " already in log.txt.
  const Case cases[] = {
      {"existing target kept", "C:\\CONFIG.SYS", "C:\\CONFIG.QRX", 0, ERROR_ACCESS_DENIED, "CONFIG.QRX", "old backup"},
      {"existing target replaced", "C:\\config.sys", "c:\\config.qrx", DCPY_EXISTING, NO_ERROR, "CONFIG.QRX", "new config"},
      {"append", "C:\\CONFIG.SYS", "C:\\LOG.TXT", DCPY_APPEND, NO_ERROR, "log.txt", "one new config"},
      {"new target", src, "D:\\copy.bpd", 0, NO_ERROR, nullptr, nullptr},
      {"onto itself", "C:\\CONFIG.SYS", "C:\\CONFIG.SYS", DCPY_EXISTING, NO_ERROR, "CONFIG.SYS", "new config"},
      {"missing source", "C:\\NONE", "C:\\X", 0, ERROR_FILE_NOT_FOUND, nullptr, nullptr},
      {"source in missing folder", "C:\\NONE\\NONE", "C:\\X", 0, ERROR_PATH_NOT_FOUND, nullptr, nullptr},
      {"folder source", "C:\\ZOVA", "C:\\X", 0, ERROR_ACCESS_DENIED, nullptr, nullptr},
      {"target in missing folder", "C:\\CONFIG.SYS", "C:\\NONE\\X", 0, ERROR_PATH_NOT_FOUND, nullptr, nullptr},
      {"target is a folder", "C:\\CONFIG.SYS", "C:\\ZOVA", DCPY_EXISTING, ERROR_ACCESS_DENIED, nullptr, nullptr},
      {"unknown option", "C:\\CONFIG.SYS", "C:\\Y", 0x100, ERROR_INVALID_PARAMETER, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // hostTarget is compared only where given; the failing cases are checked for stray targets X
    // and Y after the loop.
    EXPECT_EQ(DosCopy(k.source, k.target, k.option), k.rc);
    if (k.hostTarget) { EXPECT_EQ(ReadFile(c + "/" + k.hostTarget), k.content); }
  }
  EXPECT_FALSE(Exists(c + "/X"));
  EXPECT_FALSE(Exists(c + "/Y"));
  // The copy made by the new-target case keeps the source's read-only and archived bits, its size
  // and its creation and last-write stamps.
  FILESTATUS3 copy = Query("D:\\COPY.BPD");
  EXPECT_EQ(copy.attrFile, FILE_ARCHIVED | FILE_READONLY);
  EXPECT_EQ(copy.cbFile, 5000u);
  EXPECT_TRUE(SameStamp(copy.fdateCreation, copy.ftimeCreation, Date(2003, 3, 3), Time(3, 3, 2)));
  EXPECT_TRUE(SameStamp(copy.fdateLastWrite, copy.ftimeLastWrite, Date(2004, 4, 4), Time(4, 4, 4)));
  // No temporary files are left behind.
  for (const auto& e : std::filesystem::directory_iterator(c))
    EXPECT_EQ(e.path().filename().string().rfind(".quivox", 0), std::string::npos) << e.path();
}

// false runs with extended attributes, true with the sidecar, and the lambda names the two runs.
INSTANTIATE_TEST_SUITE_P(Stores, PathInfo, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sidecar" : "ExtendedAttributes"; });

}  // namespace
