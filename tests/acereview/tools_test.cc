// The packager's test and extract commands on archives from other writers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "acereview/assembler.h"

namespace acereview {
namespace {

EntrySpec Literals(const std::string& name, const std::string& text) {
  LzStream z;
  z.Block(FlatLengths(283, 283, 9), FlatLengths(256, 256, 8), uint32_t(text.size()));
  for (char c : text) z.Literal(uint8_t(c));
  EntrySpec e;
  e.name = name;
  e.flags = 0x8001;
  e.packed = z.Finish();
  e.unpacked = uint32_t(text.size());
  e.crc = Crc(z.out);
  return e;
}

struct Result {
  int exit;
  std::string output;
};

Result Pack(const std::string& args) {
  Result r{-1, ""};
  std::FILE* p = popen((std::string(QUIVOX_PACK_BIN) + " " + args + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
  const int status = pclose(p);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(PackTools, TestAndExtractOnForeignArchives) {
  char pattern[] = "/tmp/acereview-tools-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  MainHeaderSpec solid;
  solid.flags = 0x8000;
  solid.auth = "*UNREGISTERED VERSION*";
  solid.comment = PackComment({'o', 'k'}, 2);
  EntrySpec encrypted = StoredSpec("secret", "s");
  encrypted.flags |= 0x4000;
  MainHeaderSpec second;
  second.volume = 1;
  const Bytes good = Join({Str("SFX junk before the archive"), MainHeader(solid), Entry(StoredSpec("a.txt", "alpha")),
                           Entry(Literals("sub\\b.txt", "bravo bravo"))});
  struct Case {
    const char* what;
    Bytes archive;
    int testExit, extractExit;
    const char* says;         // in the test command's output
    const char* extractSays;  // in the extract command's output
  } cases[] = {
      {"junk prefix, solid, comment", good, 0, 0, "2 entries OK", "2 entries"},
      {"encrypted", Join({MainHeader({}), Entry(encrypted)}), 1, 1, "Found passworded file. Decryption not supported.",
       "Found passworded file. Decryption not supported."},
      {"second volume", Join({MainHeader(second), Entry(StoredSpec("x", "x"))}), 1, 1, "not a first volume",
       "not a first volume"},
      {"cut in the data", Bytes(good.begin(), good.end() - 9), 1, 1, "CRC check error!", "CRC check error!"},
      {"name climbing out", Join({MainHeader({}), Entry(StoredSpec("..\\evil", "e"))}), 0, 1, "1 entries OK",
       "climbs out of the target folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir / ("a" + std::to_string(++n) + ".ace");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.archive.data()),
                                                 std::streamsize(c.archive.size()));
    const Result t = Pack("test " + file.string());
    EXPECT_EQ(t.exit, c.testExit) << t.output;
    EXPECT_NE(t.output.find(c.says), std::string::npos) << t.output;
    const std::filesystem::path out = dir / ("out" + std::to_string(n));
    const Result x = Pack("extract " + file.string() + " --to " + out.string());
    EXPECT_EQ(x.exit, c.extractExit) << x.output;
    EXPECT_NE(x.output.find(c.extractSays), std::string::npos) << x.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
  }
  std::ifstream in(dir / "out1" / "sub" / "b.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bravo bravo");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace acereview
