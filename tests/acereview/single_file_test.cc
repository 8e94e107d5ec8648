// Fetching one support file of package 0 into the boot drive's root, the
// way the wizard does it: nothing set up beyond a fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ace/extract.h"
#include "acereview/assembler.h"
#include "os2/machine.h"
#include "os2/pathinfo.h"
#include "engine/support_file.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace acereview {
namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SingleFile, SupportFileLandsInTheBootRoot) {
  // mkdtemp rewrites the pattern in place, so root below names the directory it created.
  char pattern[] = "/tmp/acereview-single-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "c" / "WORK");
  Machine machine;
  machine.drives['C'] = (root / "c").string();
  machine.bootDrive = 'C';
  // Drive C maps onto root/c and is the boot drive; shared state and variables are reset before
  // %BOOTDRIVE% is set.
  UseMachine(machine);
  ResetSharedState();
  ResetVariables();
  SetVariable("%BOOTDRIVE%", "C");
  { std::ofstream(root / "c" / "readme.txt") << "an older copy"; }

  // The entry's attributes (read-only, hidden) are never applied; its time is.
  EntrySpec readme = StoredSpec("readme.txt", "read me first");
  readme.attributes = 0x23;
  readme.time = 0x3C215A31u;  // 2010-01-01 11:17:34
  const Bytes archive = Join({MainHeader({}), Entry(StoredSpec("license.txt", "licence")), Entry(readme)});
  // The payload is program bytes, then a marker whose tail carries the archive's size in decimal
  // ending in '~', then the archive itself.
  const Bytes payload = Join({Str("program image "), Str("QUIVOX-ACE0"),
                              Str("2-" + std::to_string(archive.size()) + "~"), archive});
  std::FILE* f = std::tmpfile();
  std::fwrite(payload.data(), 1, payload.size(), f);
  std::fflush(f);
  PayloadStream = f;

  // The requested name differs in case from the entry name readme.txt, which still matches.
  ExtractSingleFile("README.TXT");
  EXPECT_EQ(SingleFileMode, 0);
  EXPECT_EQ(ExtractError, 0);
  // Only the named entry is written, into the drive root rather than WORK, replacing the older
  // copy.
  EXPECT_EQ(Slurp(root / "c" / "readme.txt"), "read me first");
  EXPECT_FALSE(std::filesystem::exists(root / "c" / "license.txt"));
  EXPECT_FALSE(std::filesystem::exists(root / "c" / "WORK" / "readme.txt"));
  FILESTATUS3 info = {};
  ASSERT_EQ(DosQueryPathInfo("C:\\readme.txt", FIL_STANDARD, &info, sizeof info), 0u);
  EXPECT_EQ(info.attrFile & (FILE_READONLY | FILE_HIDDEN), 0u);
  // The date and time words are the high and low halves of readme.time, 0x3C215A31.
  EXPECT_EQ(UshortFromFdate(info.fdateLastWrite), 0x3C21);
  EXPECT_EQ(UshortFromFtime(info.ftimeLastWrite), 0x5A31);

  // Clearing PayloadStream before fclose leaves it pointing at no closed file.
  PayloadStream = nullptr;
  std::fclose(f);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace acereview
