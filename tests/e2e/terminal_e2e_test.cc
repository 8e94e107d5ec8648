// A person at a real terminal: the installer runs inside tmux, keys go in
// with send-keys and the screen comes back with capture-pane. Each step
// waits for the text it answers, so the test follows the installer's pace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "e2e/installer_fixture.h"

namespace {

// `command -v` exits with 0 only when tmux can be found.
bool HaveTmux() { return RunCommand("command -v tmux").exitCode == 0; }

class Terminal : public SampleInstaller {
 protected:
  void SetUp() override {
    if (!HaveTmux()) {
      // On CI a missing tmux is a failure; anywhere else the test is skipped.
      if (std::getenv("CI")) FAIL() << "tmux is missing (scripts/deps.sh installs it)";
      GTEST_SKIP() << "tmux is not installed";
    }
    SampleInstaller::SetUp();
    // The socket name includes the process id, so test processes running side by side use separate
    // tmux servers.
    socket_ = "quivox-test-" + std::to_string(getpid());
  }
  void TearDown() override { Tmux("kill-server"); }

  RunResult Tmux(const std::string& arguments) {
    return RunCommand("tmux -L " + socket_ + " " + arguments);
  }

  // After the installer exits, the pane prints EXIT= with its status and then sleeps, so the final
  // screen can still be captured. The 100 by 50 window fixes line wrapping.
  void Start(const std::string& arguments, const std::string& machine = "machine") {
    Tmux("kill-server");
    const std::string command = "env -u DISPLAY -u QUIVOX_OPERATOR -u QUIVOX_UI -u QUIVOX_ANSWERS QUIVOX_MACHINE=" +
                                (dir_ / (machine + "/machine.ini")) + " " + (dir_ / "installer") + " " +
                                arguments + "; echo EXIT=$?; sleep 120";
    // A server that is still going away can refuse the first try.
    RunResult started;
    // Up to 20 tries, 100 ms apart, for about two seconds in all.
    for (int attempt = 0; attempt < 20; ++attempt) {
      started = Tmux("new-session -d -s q -x 100 -y 50 '" + command + "'");
      if (started.exitCode == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(started.exitCode, 0) << started.output;
  }

  // -J joins wrapped lines and -S -5000 includes up to 5000 lines of scrollback, so text that has
  // scrolled off the screen still counts.
  std::string Screen() { return Tmux("capture-pane -p -J -S -5000 -t q").output; }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Waits until `what` is on the screen `times` times; the deadline only
  // keeps a broken run from hanging the suite.
  void WaitFor(const std::string& what, size_t times = 1) {
    // After a failure, the later waits return at once instead of each running out its own 60
    // seconds.
    if (HasFailure()) return;  // one broken step is enough to report
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Count(Screen(), what) < times) {
      if (std::chrono::steady_clock::now() > deadline) FAIL() << "waiting for \"" << what << "\":\n" << Screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }

  // Without -l, tmux reads each space-separated word as a key name, so "1 Enter" sends 1 and then
  // Return, and "C-d" sends Ctrl-D.
  void Keys(const std::string& keys) { Tmux("send-keys -t q " + keys); }
  // With -l the text is sent literally. It is wrapped in single quotes for the shell, so it must
  // not contain one.
  void Type(const std::string& text) { Tmux("send-keys -t q -l '" + text + "'"); }

  // The pages every run begins with, up to the licence accepted.
  void AcceptLicence() {
    WaitFor("o/Enter = OK");  // the sample machine has no PCI display adapter
    Keys("Enter");
    WaitFor("Welcome to Kelvaro ZOVA Graphics");
    Keys("Enter");
    WaitFor("Software Licence Agreement");
    // Item 1 is the acceptance check box; the next wait confirms it now shows [x].
    Keys("1 Enter");
    WaitFor("1. [x] I have read");
    Keys("Enter");
  }

  void Finish(const std::string& rebootKey = "") {
    // Where the machine has no command processor, its failure is shown first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for either the completion page or the SETUP.CMD error. Since the history is counted, a
    // second "Keys: o/Enter = OK" means the error's own OK prompt is waiting beyond the one
    // already answered at the start.
    for (;;) {
      const std::string screen = Screen();
      if (screen.find("Installation Completed") != std::string::npos) break;
      if (screen.find("Error 2 while attempting to run SETUP.CMD") != std::string::npos &&
          Count(screen, "Keys: o/Enter = OK") == 2) {
        Keys("Enter");
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) FAIL() << Screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    WaitFor("Installation Completed");
    // The reboot choice is typed as a number and confirmed by waiting for its marked line.
    // ExpressInstall passes "2" and expects "(*) Reboot later".
    if (!rebootKey.empty()) {
      Keys(rebootKey + " Enter");
      WaitFor("(*) Reboot later");
    }
    Keys("Enter");
    WaitFor("EXIT=0");
  }

  void NewerFileOnDisk() {
    std::filesystem::create_directories(dir_ / "machine/c/OS2/DLL");
    Write("machine/c/OS2/DLL/QRXPMI.DLL", "newer");
    // A modification time ahead of the installer's copy makes the installer ask whether to
    // overwrite the file.
    RunCommand("touch -d 2035-01-01 " + (dir_ / "machine/c/OS2/DLL/QRXPMI.DLL"));
  }

  std::string socket_;
};

TEST_F(Terminal, ExpressInstall) {
  Start("");
  AcceptLicence();
  WaitFor("Select Installation Type");
  Keys("Enter");
  WaitFor("Ready to begin installation");
  Keys("Enter");
  WaitFor("] 100%");
  Finish("2");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "machine/c/ZOVA/tools/zovacfg.cmd"));
  EXPECT_NE(LogSection().find("<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS /Q"), std::string::npos);
}

TEST_F(Terminal, CustomInstallWithTheChooserRecordedAndReplayed) {
  Start("--record " + (dir_ / "recorded.ini"));
  AcceptLicence();
  WaitFor("Select Installation Type");
  Keys("2 Enter");
  WaitFor("(*) Custom Installation");
  Keys("Enter");
  WaitFor("Select Destination Directory");
  std::smatch m;
  const std::string screen = Screen();
  // The number of the OS2 folder is read from the screen, so the test does not depend on the order
  // of the list.
  ASSERT_TRUE(std::regex_search(screen, m, std::regex("(\\d+)\\. OS2\n"))) << screen;
  Keys(std::string(m[1]) + " Enter");  // open C:\OS2 in the folder list
  // The trailing newline makes the line match only when the destination is exactly C:\OS2, not a
  // longer path.
  WaitFor("Destination: C:\\OS2\n");
  Keys("t Enter");
  WaitFor("New destination");
  Type("C:\\OS2\\ZOVA");
  Keys("Enter");
  WaitFor("Destination: C:\\OS2\\ZOVA\n");
  Keys("Enter");
  WaitFor("OS/2 Driver Options");
  Keys("2 Enter");
  WaitFor("(*) Leave current OS/2 display driver active");
  Keys("Enter");
  WaitFor("Ready to begin installation");
  Keys("Enter");
  Finish();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "machine/c/OS2/ZOVA/tools/zovacfg.cmd"));
  EXPECT_EQ(ReadAll(dir_ / "recorded.ini"),
            "# Recorded by quivox --record: replay with --answers " + (dir_ / "recorded.ini") +
                "\n[wizard]\nlicence = accept\ntype = custom\ndestination = C:\\OS2\\ZOVA\n"
                "activate-driver = no\nfinish = reboot-later\n");

  // The recorded answers install the same tree with the same log section.
  MakeMachine("replay");
  // The replay runs on a second, fresh machine without a terminal. Its installed tree and newest
  // log section must equal those of the interactive run.
  RunResult replay = Run("--answers " + (dir_ / "recorded.ini"), "replay");
  EXPECT_EQ(replay.exitCode, 0) << replay.output;
  EXPECT_EQ(Tree(dir_ / "replay/c/OS2/ZOVA"), Tree(dir_ / "machine/c/OS2/ZOVA"));
  EXPECT_EQ(LogSection("replay"), LogSection());
}

TEST_F(Terminal, LicenceRefused) {
  Start("");
  WaitFor("o/Enter = OK");
  Keys("Enter");
  WaitFor("Welcome to Kelvaro ZOVA Graphics");
  Keys("Enter");
  WaitFor("Software Licence Agreement");
  Keys("Enter");
  WaitFor("Please read the licence agreement and check");
  Keys("Enter");
  WaitFor("1. [ ] I have read", 2);
  Keys("Escape");
  WaitFor("EXIT=0");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/c/OS2/INSTALL/QXINST.LOG"));
}

TEST_F(Terminal, LeavingDuringTheRunWithBothRollbackAnswers) {
  for (const char* answer : {"y", "n"}) {
    SCOPED_TRACE(answer);
    // Each answer starts from a fresh machine that holds the newer DLL.
    std::filesystem::remove_all(dir_ / "machine");
    MakeMachine("machine");
    NewerFileOnDisk();
    Start("");
    AcceptLicence();
    WaitFor("Select Installation Type");
    Keys("Enter");
    WaitFor("Ready to begin installation");
    Keys("Enter");
    WaitFor("has a newer modification time. Overwrite?");
    Keys("Escape");  // Cancel: the run stops
    WaitFor("User aborted installation!");
    Keys("Enter");
    WaitFor("Do you wish to delete the files that were already copied?");
    Keys(std::string(answer) + " Enter");
    WaitFor("Installation Completed");
    Keys("Enter");
    WaitFor("EXIT=0");
    const std::string section = LogSection();
    const std::string tail = *answer == 'y' ? "<Removed>\r\n<End>\r\n" : "<End>\r\n";
    ASSERT_GE(section.size(), tail.size());
    EXPECT_EQ(section.substr(section.size() - tail.size()), tail) << section;
    EXPECT_EQ(section.find("<Removed>") != std::string::npos, *answer == 'y') << section;
    // The newer DLL survives with either answer, because the overwrite was cancelled before it
    // happened.
    EXPECT_EQ(ReadAll(dir_ / "machine/c/OS2/DLL/QRXPMI.DLL"), "newer");
  }
}

TEST_F(Terminal, EndOfInputLeavesCleanly) {
  // On a page: the end of input is "Exit Installation".
  Start("");
  WaitFor("o/Enter = OK");
  Keys("Enter");
  WaitFor("Welcome to Kelvaro ZOVA Graphics");
  Keys("C-d");
  WaitFor("EXIT=0");
  EXPECT_NE(Screen().find("(end of input: Exit Installation)"), std::string::npos);
  // Leaving from a page before the run starts writes no log at all.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/c/OS2/INSTALL/QXINST.LOG"));

  // During the run: the run is stopped and what it copied is removed.
  NewerFileOnDisk();
  Start("");
  AcceptLicence();
  WaitFor("Select Installation Type");
  Keys("Enter");
  WaitFor("Ready to begin installation");
  Keys("Enter");
  WaitFor("has a newer modification time. Overwrite?");
  Keys("C-d");
  WaitFor("EXIT=0");
  const std::string section = LogSection();
  // Ctrl-D at the overwrite question ends the run and removes the copied files without asking, so
  // the log ends in `<Removed>` and `<End>`.
  EXPECT_NE(section.find("<Removed>\r\n<End>\r\n"), std::string::npos) << section << Screen();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/c/ZOVA/tools/zovacfg.cmd"));
}

}  // namespace
