// Locating a package behind its marker and record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ace/harness.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"
#include "ui/choose_presenter.h"

namespace {
using PackageAccess = AceHarness;

TEST_F(PackageAccess, RecordGivesCountLengthAndStart) {
  struct Case {
    const char* record;
    int32_t files, length, startBehindMarker;
  } cases[] = {
      {"4-85143~", 4, 85143, 8},
      {"105-6563905~", 105, 6563905, 12},
      {"2-300-77~", 2, 300, 9},          // a third number is ignored
      {" +7-99999999999~", 7, INT32_MAX, 16},  // saturates instead of wrapping
      {"3-", 3, 0, 0},                   // no "~" within the window: archive right behind the marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Bytes payload = Concat({Text("image bytes QUIVOX-HEADERscript~QUIVOX-ACE0"), Text(c.record), Bytes(200, 'z')});
    Load(payload);
    // Zeroing ArchiveLength first keeps a case that expects 0 from passing on the value left by
    // the case before.
    ArchiveLength = 0;
    LocatePackageArchive(0);
    // The 32 bytes of image text and script come before QUIVOX-ACE0, whose 11 bytes are followed
    // by the record; for "4-85143~" the archive starts at 32 + 11 + 8 = 51.
    const int32_t marker = 32;
    EXPECT_EQ(FilesTotal, c.files);
    EXPECT_EQ(FilesDone, 0);
    EXPECT_EQ(ArchiveLength, c.length);
    EXPECT_EQ(ArchiveStart, marker + 11 + c.startBehindMarker);
    EXPECT_EQ(std::ftell(PayloadStream), ArchiveStart);
  }
}

TEST_F(PackageAccess, MissingMarkerEndsWithExitCode2) {
  Load(Text("no package here at all"));
  // The message box needs someone to press OK.
  const std::string script = dir_ + "/operator";
  std::FILE* f = std::fopen(script.c_str(), "w");
  std::fputs("message *: ok\n", f);
  std::fclose(f);
  // The operator script presses OK on any message box, so the child reaches its exit instead of
  // waiting.
  setenv("QUIVOX_OPERATOR", script.c_str(), 1);
  SetPresenterFactory(&ChoosePresenterFromEnvironment);
  // The threadsafe style runs the death test in a freshly started copy of the binary rather than a
  // plain fork of this threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LocatePackageArchive(3), testing::ExitedWithCode(2), "");
  unsetenv("QUIVOX_OPERATOR");
}

TEST_F(PackageAccess, PackageOneIsFoundBeforePackageTen) {
  // QUIVOX-ACE1 is a prefix of QUIVOX-ACE10, so package 1 must match the first marker (11 + 4 =
  // 15), and package 10's marker at 20 plus its 12 bytes and 4-byte record gives 36.
  Load(Concat({Text("QUIVOX-ACE1"), Text("2-5~"), Text("abcde"), Text("QUIVOX-ACE10"), Text("1-1~x")}));
  LocatePackageArchive(1);
  EXPECT_EQ(ArchiveStart, 15);
  EXPECT_EQ(FilesTotal, 2);
  LocatePackageArchive(10);
  EXPECT_EQ(ArchiveStart, 36);
}
}  // namespace
