// Fetching, checking and starting a new release's installer.
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "os2/machine.h"
#include "shared/state.h"
#include "update/signature.h"
#include "update/update.h"
#include "update_fixture.h"

namespace {

// The exact texts that the message boxes must show.
const char kNoPath[] = "Unable to determine path to file.";
const char kFailed[] = "Error downloading new version.";
const char kUnsigned[] =
    "The downloaded new version does not carry a valid signature from Kelvaro.  It has been "
    "deleted and was not started.";

// sodium_bin2hex writes 2*size hex digits plus a terminating NUL, hence the extra byte and the
// pop_back. A 64-byte signature gives 128 characters.
std::string Hex(const unsigned char* bytes, size_t size) {
  std::string hex(2 * size + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

// A fresh key pair is made for each test. Its public key goes, as hex, into the machine's [update]
// section, so only signatures from secretKey_ check out.
class DownloadTest : public ServedUpdateTest {
 protected:
  void SetUp() override {
    ServedUpdateTest::SetUp();
    // Setup stops here when the base fixture skipped or failed, so no key or served file is set
    // up.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(publicKey_, secretKey_);
    machine_.sections["update"]["public-key"] = Hex(publicKey_, sizeof publicKey_);
    UseMachine(machine_);
    record_ = root_ + "/started.record";
    // The "installer": records how it was started, then ends.
    installer_ = "#!/bin/sh\n{ echo \"$#\"; echo \"$0\"; pwd; } > '" + record_ +
                 ".tmp' && mv '" + record_ + ".tmp' '" + record_ + "'\n";
    Serve("/pub/zv720.exe", installer_);
    std::strcpy(WebFileName, "zv720.exe");
    std::strcpy(WebSignature, SignatureOf(installer_).c_str());
  }

  // The signed message is SignedInstallerPrefix(name) followed by the bytes, so a signature holds
  // only for the file name it was made for.
  std::string SignatureOf(const std::string& bytes, const std::string& name = "zv720.exe") {
    const std::string message = SignedInstallerPrefix(name) + bytes;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secretKey_);
    return Hex(signature, sizeof signature);
  }

  void UseSite(int site, const std::string& location) {
    DownloadSite = site;
    std::strcpy(WebLocation[site], location.c_str());
  }

  bool Started() { return std::filesystem::exists(record_); }

  // Names of the boot root's files that only a transfer in progress has.
  std::string LeftoverTemporaryFiles() {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(Host("C:\\")))
      if (entry.path().filename().string().rfind(".quivox-", 0) == 0)
        names += entry.path().filename().string() + " ";
    return names;
  }

  unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
  std::string record_, installer_;
};

TEST_F(DownloadTest, ALocationThatIsNotFtpIsSkippedSilently) {
  // Neither a non-FTP scheme, an empty location nor a prefix too short to be "ftp" shows a box,
  // touches the file or starts anything.
  for (const char* location : {"http://www.kelvaro.example/pub/zv720.exe", "", "ft", "fpt://x/y"}) {
    SCOPED_TRACE(location);
    Write("C:\\zv720.exe", "old");
    UseSite(2, location);
    DownloadNewVersion();
    EXPECT_EQ(Read("C:\\zv720.exe"), "old");
  }
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_FALSE(Started());
}

// Every way a download can fail to start something: the message, whether a
// file of the installer's name is left, and the installation state kept.
TEST_F(DownloadTest, FailuresAreReportedAndNothingStarts) {
  // The signature field works as follows: "" uses the good signature, "-" an empty one, and "cut"
  // the first 100 hex digits of the good one. Any other text gives a valid signature of that other
  // text.
  struct {
    const char* what;
    std::string location;
    std::string fileName;
    std::string signature;  // "" keeps the good one; "-" none
    bool withKey;
    const char* message;
    bool oldFileKept;
  } cases[] = {
      {"too short", "ftp://", "zv720.exe", "", true, kNoPath, true},
      {"too short, capitals", "FTP:/", "zv720.exe", "", true, kNoPath, true},
      {"control character in the path", "ftp://ftp.kelvaro.example/pub/zv720.exe\x01", "zv720.exe",
       "", true, kNoPath, true},
      {"control character in the host", "ftp://ftp.kelvaro\t.example/pub/zv720.exe", "zv720.exe",
       "", true, kNoPath, true},
      {"a path as the file name", "ftp://ftp.kelvaro.example/pub/zv720.exe", "..\\CONFIG.SYS", "",
       true, kNoPath, true},
      {"a drive as the file name", "ftp://ftp.kelvaro.example/pub/zv720.exe", "C:CONFIG.SYS", "",
       true, kNoPath, true},
      {"no file name", "ftp://ftp.kelvaro.example/pub/zv720.exe", "", "", true, kNoPath, true},
      {"no such remote file", "ftp://ftp.kelvaro.example/pub/missing.exe", "zv720.exe", "", true,
       kFailed, true},
      {"no path after the host", "ftp://ftp.kelvaro.example", "zv720.exe", "", true, kFailed, true},
      {"nobody listens there", "ftp://127.0.0.1:1/pub/zv720.exe", "zv720.exe", "", true,
       kFailed, true},
      {"no signature", "ftp://ftp.kelvaro.example/pub/zv720.exe", "zv720.exe", "-", true, kUnsigned,
       true},
      {"signature of other bytes", "ftp://ftp.kelvaro.example/pub/zv720.exe", "zv720.exe",
       "other bytes", true, kUnsigned, true},
      {"signature cut short", "ftp://ftp.kelvaro.example/pub/zv720.exe", "zv720.exe", "cut", true,
       kUnsigned, true},
      {"no public key on the machine", "ftp://ftp.kelvaro.example/pub/zv720.exe", "zv720.exe", "",
       false, kUnsigned, true},
  };
  // CONFIG.SYS is checked after each case to show that no failure changes it.
  const std::string config = "LIBPATH=.;C:\\OS2\\DLL\r\n";
  Write("C:\\CONFIG.SYS", config);
  const std::string key = machine_.sections["update"]["public-key"];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case either restores the public key or erases the whole [update] section, and then
    // applies the machine again.
    if (c.withKey)
      machine_.sections["update"]["public-key"] = key;
    else
      machine_.sections.erase("update");
    UseMachine(machine_);
    MapHost(kServerHost);
    Write("C:\\zv720.exe", "old");
    std::strcpy(WebFileName, c.fileName.c_str());
    const std::string good = SignatureOf(installer_);
    const std::string signature = c.signature == "-"             ? ""
                                  : c.signature == "cut"         ? good.substr(0, 100)
                                  : c.signature.empty()          ? good
                                                                 : SignatureOf(c.signature);
    std::strcpy(WebSignature, signature.c_str());
    UseSite(1, c.location);
    // The state is reset so that each case proves the download itself leaves NotStarted and
    // AbortReason 0.
    InstallState = RunState::NotStarted;
    AbortReason = 0;
    // The box count is taken before the call so that exactly one new box can be required.
    const size_t shown = boxes_.Texts().size();

    DownloadNewVersion();

    ASSERT_EQ(boxes_.Texts().size(), shown + 1);
    EXPECT_EQ(boxes_.Texts().back(), c.message);
    EXPECT_EQ(Exists("C:\\zv720.exe"), c.oldFileKept);
    EXPECT_EQ(Read("C:\\zv720.exe"), "old");
    EXPECT_EQ(LeftoverTemporaryFiles(), "");
    EXPECT_EQ(InstallState, RunState::NotStarted);
    EXPECT_EQ(AbortReason, 0);
    EXPECT_EQ(Read("C:\\CONFIG.SYS"), config);
    EXPECT_FALSE(Started());
  }
}

// The started installer outlives us: wait for its record (a readiness wait,
// not a time limit on the test).
std::string WaitForRecord(const std::string& path) {
  // At most 2400 tries, 25 ms apart, which is about 60 s.
  for (int i = 0; i < 2400 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DownloadTest, ASignedInstallerIsStartedAndTheInstallerEnds) {
  struct {
    const char* what;
    std::string location;
    std::string host;
    std::string remote;
  } cases[] = {
      {"capital prefix", "FTP://ftp.kelvaro.example/pub/zv720.exe", kServerHost, "/pub/zv720.exe"},
      {"short location", "ftp://h/x.exe", "h", "/x.exe"},
  };
  // The expected path and directory are built from the canonical boot-root path.
  const std::string home = std::filesystem::canonical(Host("C:\\")).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(record_);
    Serve(c.remote, installer_);
    MapHost(c.host);
    UseSite(3, c.location);
    std::filesystem::remove(Host("C:\\zv720.exe"));
    // The download runs in a death-test child, since a started installer ends the process with
    // code 255. The record then shows no arguments, the file's path in the boot root, and the boot
    // root as the working directory.
    EXPECT_EXIT(DownloadNewVersion(), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(WaitForRecord(record_), "0\n" + home + "/zv720.exe\n" + home + "\n");
    EXPECT_EQ(Read("C:\\zv720.exe"), installer_);
  }
  // No success case may show a message box.
  EXPECT_TRUE(boxes_.Texts().empty());
}

// The server's file name never reaches a file that is not ours: a
// replayed signature under another name fails, and even a signature made
// for that name neither deletes nor replaces the file already there.
TEST_F(DownloadTest, AnExistingFileIsNeverDeletedOrReplaced) {
  struct {
    const char* what;
    const char* fileName;
    std::string signedName;  // the name the signature was made for
    std::string before;      // "" no such file before
    const char* message;     // nullptr: started
  } cases[] = {
      {"replayed under CONFIG.SYS", "CONFIG.SYS", "zv720.exe", "LIBPATH=.;\r\n", kUnsigned},
      {"replayed under a user's file", "MYDATA.TXT", "zv720.exe", "mine", kUnsigned},
      {"replayed under a new name", "STARTUP.CMD", "zv720.exe", "", kUnsigned},
      {"signed for CONFIG.SYS itself", "CONFIG.SYS", "CONFIG.SYS", "LIBPATH=.;\r\n",
       "A different file named CONFIG.SYS is already in the root of the boot drive.  It was left "
       "as it is, and the new version was not saved and not started."},
      {"an earlier download of this release", "zv720.exe", "zv720.exe", "=installer", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(record_);
    MapHost(kServerHost);
    UseSite(0, "ftp://ftp.kelvaro.example/pub/zv720.exe");
    // "=installer" means the file already holds exactly the installer's bytes; this is the only
    // case expected to start.
    const std::string before = c.before == "=installer" ? installer_ : c.before;
    const std::string os2Name = std::string("C:\\") + c.fileName;
    std::filesystem::remove(Host(os2Name));
    if (!before.empty()) Write(os2Name, before);
    std::strcpy(WebFileName, c.fileName);
    std::strcpy(WebSignature, SignatureOf(installer_, c.signedName).c_str());
    const size_t shown = boxes_.Texts().size();

    if (c.message == nullptr) {
      EXPECT_EXIT(DownloadNewVersion(), ::testing::ExitedWithCode(255), "");
      EXPECT_NE(WaitForRecord(record_), "");
    } else {
      DownloadNewVersion();
      ASSERT_EQ(boxes_.Texts().size(), shown + 1);
      EXPECT_EQ(boxes_.Texts().back(), c.message);
      EXPECT_FALSE(Started());
    }
    // A file that was there stays with its bytes unchanged, and a name that had no file still has
    // none after a refused download.
    EXPECT_EQ(Exists(os2Name), !before.empty());
    if (!before.empty()) {
      EXPECT_EQ(Read(os2Name), before);
    }
    EXPECT_EQ(LeftoverTemporaryFiles(), "");
  }
}

}  // namespace
