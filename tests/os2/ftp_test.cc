// ftpget against a real FTP server on loopback.
#include "os2/files.h"
#include "os2/ftp.h"
#include "os2/modules.h"
#include "os2/pathinfo.h"
#include "os2_fixture.h"
#include "support/ftp_server.h"

namespace {

using os2test::Exists;
using os2test::ReadFile;
using os2test::WriteFile;

// The password must never show up in an error message, as RefusesArgumentsBeforeConnecting checks.
constexpr const char* kHost = "ftp.kelvaro.example";
constexpr const char* kPassword = "support@kelvaro.example";

// Each test is skipped rather than failed when libcurl cannot be loaded.
class Ftp : public os2test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    if (!FtpLibraryLoadable()) GTEST_SKIP() << "libcurl cannot be loaded";
  }
  // The entry has the HOST:PORT:ADDRESS:PORT form of libcurl's connect-to setting and sends port
  // 21 of kHost to a loopback port. The machine is then reinstalled with the new entry.
  void PointAt(int port) {
    machine.ftpConnectTo = std::string(kHost) + ":21:127.0.0.1:" + std::to_string(port);
    Reinstall();
  }
  // Defaults to mode "w" and type 3, the type every successful transfer here uses.
  int Get(const char* local, const char* remote, const char* mode = "w", int type = 3) {
    return ftpget(kHost, "anonymous", kPassword, nullptr, local, remote, mode, type);
  }
  // A finished or failed transfer must leave no file whose name starts with .quivox in the folder.
  void ExpectNoTemporaries(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().rfind(".quivox", 0), std::string::npos) << e.path();
  }
};

TEST_F(Ftp, TransfersFromARealServer) {
  if (!HavePyftpdlib()) GTEST_SKIP() << "python3-pyftpdlib is not installed";
  std::string served = root + "/served";
  // The length is given explicitly because the bytes include a NUL, along with CR, LF and 0x1a,
  // and all of them must arrive unchanged.
  std::string binary("MZ\0\r\n\x1a\xff\r\rend\n", 13);
  WriteFile(served + "/update/doroz2.ini", "version=7.1.1\r\n");
  WriteFile(served + "/pub/new version/qx#7?.exe", binary);
  FtpServer server;
  ASSERT_TRUE(server.Start(served));
  PointAt(server.port);

  // As the start-up finds it and the update check calls it.
  HMODULE h = 0;
  PFN entry = nullptr;
  // Loaded by module name and looked up by procedure name, with ordinal 0.
  ASSERT_EQ(DosLoadModule(nullptr, 0, "FTPAPI", &h), NO_ERROR);
  ASSERT_EQ(DosQueryProcAddr(h, 0, "ftpget", &entry), NO_ERROR);
  auto get = reinterpret_cast<FtpGetFn>(entry);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), NO_ERROR);
  ASSERT_EQ(get(kHost, "anonymous", kPassword, nullptr, "doroz2.ini", "/update/doroz2.ini", "w", 3), 0)
      << FtpLastError();
  EXPECT_EQ(ReadFile(c + "/doroz2.ini"), "version=7.1.1\r\n");

  // Binary bytes arrive unchanged; names with blanks and URL characters work.
  ASSERT_EQ(Get("D:\\QX.EXE", "/pub/new version/qx#7?.exe"), 0) << FtpLastError();
  EXPECT_EQ(ReadFile(d + "/QX.EXE"), binary);

  // "w" replaces a longer file, "a" appends.
  WriteFile(c + "/doroz2.ini", std::string(100, 'z'));
  ASSERT_EQ(Get("C:\\DOROZ2.INI", "/update/doroz2.ini", "w"), 0);
  EXPECT_EQ(ReadFile(c + "/doroz2.ini"), "version=7.1.1\r\n");
  ASSERT_EQ(Get("C:\\doroz2.ini", "/update/doroz2.ini", "a"), 0);
  EXPECT_EQ(ReadFile(c + "/doroz2.ini"), "version=7.1.1\r\nversion=7.1.1\r\n");

  // A missing remote file fails and leaves the local file as it was.
  EXPECT_NE(Get("C:\\doroz2.ini", "/update/missing.ini"), 0);
  // The message carries the library's numeric result, and the local file keeps both earlier
  // copies.
  EXPECT_NE(FtpLastError().find("78"), std::string::npos) << FtpLastError();
  EXPECT_EQ(ReadFile(c + "/doroz2.ini"), "version=7.1.1\r\nversion=7.1.1\r\n");
  // A failed fetch does not create a new local file either.
  EXPECT_NE(Get("C:\\fresh.ini", "/update/missing.ini"), 0);
  EXPECT_FALSE(Exists(c + "/fresh.ini"));

  // A read-only local file is not replaced.
  FILESTATUS3 fs{};
  ASSERT_EQ(DosQueryPathInfo("C:\\doroz2.ini", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
  fs.attrFile = FILE_READONLY;
  ASSERT_EQ(DosSetPathInfo("C:\\doroz2.ini", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
  EXPECT_NE(Get("C:\\doroz2.ini", "/update/doroz2.ini"), 0);
  EXPECT_EQ(ReadFile(c + "/doroz2.ini"), "version=7.1.1\r\nversion=7.1.1\r\n");

  ExpectNoTemporaries(c);
  ExpectNoTemporaries(d);
  EXPECT_EQ(DosFreeModule(h), NO_ERROR);
}

TEST_F(Ftp, RefusedConnectionFails) {
  PointAt(UnusedLoopbackPort());  // nothing listens there
  WriteFile(c + "/doroz2.ini", "kept");
  EXPECT_NE(Get("C:\\doroz2.ini", "/update/doroz2.ini"), 0);
  // The error text holds the library's result in parentheses, and the existing local file is
  // untouched.
  EXPECT_NE(FtpLastError().find("(7)"), std::string::npos) << FtpLastError();
  EXPECT_EQ(ReadFile(c + "/doroz2.ini"), "kept");
  ExpectNoTemporaries(c);
}

// Each bad argument gives -1 with a message that is set and never holds the password. The host may
// carry no user, no path and no non-numeric port, and the remote path may hold no CR LF. Mode "r"
// and type 2 are refused, and the local name must be a file in an existing folder of a known
// drive.
TEST_F(Ftp, RefusesArgumentsBeforeConnecting) {
  PointAt(UnusedLoopbackPort());
  struct Case {
    const char* what;
    const char* host;
    const char* local;
    const char* remote;
    const char* mode;
    int type;
  };
  const Case cases[] = {
      {"credentials in host", "user:pw@evil.example", "C:\\a", "/x", "w", 3},
      {"path in host", "evil.example/x", "C:\\a", "/x", "w", 3},
      {"empty host", "", "C:\\a", "/x", "w", 3},
      {"bad port", "host:port", "C:\\a", "/x", "w", 3},
      {"command in path", kHost, "C:\\a", "/x\r\nDELE y", "w", 3},
      {"empty remote path", kHost, "C:\\a", "", "w", 3},
      {"mode", kHost, "C:\\a", "/x", "r", 3},
      {"type", kHost, "C:\\a", "/x", "w", 2},
      {"local drive", kHost, "Q:\\a", "/x", "w", 3},
      {"local folder", kHost, "C:\\none\\a", "/x", "w", 3},
      {"local is a folder", kHost, "C:\\", "/x", "w", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(ftpget(k.host, "anonymous", kPassword, nullptr, k.local, k.remote, k.mode, k.type), -1);
    EXPECT_FALSE(FtpLastError().empty());
    EXPECT_EQ(FtpLastError().find(kPassword), std::string::npos);
  }
  // None of the cases created the local file.
  EXPECT_FALSE(Exists(c + "/a"));
}

}  // namespace
