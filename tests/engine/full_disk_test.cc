// The end of a completed run on a boot drive that has filled up: every
// step that cannot write says so, the log keeps only what was done, and
// CONFIG.SYS stays as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/config_sys.h"
#include "engine/desktop_objects.h"
#include "engine/install_log.h"
#include "engine_fixture.h"
#include "os2/wps.h"
#include "payload/install_script.h"

namespace {

class FullDiskTest : public EngineTest {
 protected:
  // Runs `steps` in a child process in which no file can grow beyond
  // `limit` bytes (RLIMIT_FSIZE): each write past it fails with EFBIG as it
  // would on a full disk, in the kernel, below every layer of ours. Returns
  // the texts of the boxes the child showed, one per line.
  std::string OnFullDisk(rlim_t limit, const std::function<void()>& steps) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(out[0]);
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
      steps();
      std::string texts;
      for (const std::string& text : presenter_.Texts()) texts += text + "\n";
      if (::write(out[1], texts.data(), texts.size()) != static_cast<ssize_t>(texts.size()))
        ::_exit(3);
      ::_exit(0);
    }
    ::close(out[1]);
    std::string texts;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) texts.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return texts;
  }

  std::string Leftovers() {
    std::string names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
      if (entry.path().filename().string().rfind(".quivox-", 0) == 0)
        names += entry.path().filename().string() + " ";
    return names;
  }
};

constexpr rlim_t kLimit = 4096;

TEST_F(FullDiskTest, TheEndOfARunReportsWhatItCouldNotWrite) {
  // Larger than the limit: neither can be rewritten on the "full" disk,
  // while the log's few records still fit.
  const std::string config = "REM " + std::string(kLimit, 'x') + "\r\nLIBPATH=.;C:\\OS2\\DLL\r\n";
  Write("C:\\CONFIG.SYS", config);
  Write("C:\\ZOVA\\.keep", "");
  const std::string mine = "OBJECTID=<MINE>;NOTE=" + std::string(kLimit, 'n');
  ASSERT_NE(WinCreateObject("WPFolder", "Mine", mine.c_str(), "<WP_DESKTOP>", CO_UPDATEIFEXISTS), 0u);
  const std::string store = Read(WpsStorePath());
  InstallScript.FolderList = "Kelvaro ZOVA,,<WP_DESKTOP>,<KELVARO_DESKTOP>,";
  InstallScript.ConfigLineList = "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q";
  InstallScript.PathListAdditions = "LIBPATH,%USERPATH%\\DLL";

  struct {
    const char* what;
    bool backupSaved;
    const char* message;
  } cases[] = {
      {"the CONFIG.SYS rewrite fails", true,
       "C:\\CONFIG.SYS could not be written (File too large).  It has been left as it "
       "was; the product's CONFIG.SYS changes were not made.\n"},
      {"the backup copy failed", false,
       "CONFIG.SYS could not be saved as C:\\CONFIG.QRX, so it has not been "
       "changed.  The product's CONFIG.SYS changes were not made.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Host("C:\\OS2\\INSTALL\\QXINST.LOG"));
    const std::string texts = OnFullDisk(kLimit, [&] {
      ASSERT_EQ(OpenLog(), 0);
      ConfigBackupSaved = c.backupSaved;
      CreateDesktopObjects();
      EditConfigSys();
      EndLogSection();
    });
    // The desktop box names the step and the reason; the text runs on.
    const std::string desktop = "The desktop objects could not be saved (File too large).  1 of "
                                "them were not created;";
    EXPECT_EQ(texts.rfind(desktop, 0), 0u) << texts;
    EXPECT_NE(texts.find(c.message), std::string::npos) << texts;
    EXPECT_EQ(Read("C:\\CONFIG.SYS"), config);
    EXPECT_EQ(Read(WpsStorePath()), store);
    EXPECT_EQ(LogText(), "[Kelvaro ZOVA Graphics]\r\n<Version>,2.1\r\n<Start>\r\n<End>\r\n");
    EXPECT_EQ(Leftovers(), "");
  }
}

}  // namespace
