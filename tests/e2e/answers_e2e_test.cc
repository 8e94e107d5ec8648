// Unattended installs from named answer files, played through the real
// pages of the real installer.
#include <gtest/gtest.h>

#include "e2e/installer_fixture.h"

namespace {

struct AnswerCase {
  const char* why;
  const char* answers;
  int exitCode;
  const char* installedFile;  // host path below the machine, "" = nothing installed
  const char* output;         // expected in the output
};

const AnswerCase kCases[] = {
    {"express", "[wizard]\nlicence = accept\ntype = express\nfinish = reboot-later\n", 0,
     "c/ZOVA/tools/zovacfg.cmd", "> type = express"},
    {"custom, driver left alone",
     "[wizard]\nlicence = accept\ntype = custom\ndestination = C:\\APPS\\ZOVA\\\n"
     "activate-driver = no\nfinish = reboot-later\n",
     0, "c/APPS/ZOVA/tools/zovacfg.cmd", "> destination = C:\\APPS\\ZOVA\\"},
    {"licence declined", "[wizard]\nlicence = decline\n", 10, "", "> licence = decline"},
    {"the type is missing", "[wizard]\nlicence = accept\n", 125, "",
     "nothing settles dialog 336 \"Select Installation Type\": add \"type = express|custom\""},
    {"a custom install without destination", "[wizard]\nlicence = accept\ntype = custom\n", 125, "",
     "add \"destination = D:\\APPS\\ZOVA\""},
    {"no licence answer", "[wizard]\ntype = express\n", 125, "", "add \"licence = accept|decline\""},
};

class Answers : public SampleInstaller {};

TEST_F(Answers, GoodFilesGiveTheirInstalls) {
  for (const AnswerCase& c : kCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(dir_ / "machine");
    MakeMachine("machine");
    RunResult run = Run("--answers " + Write("a.ini", c.answers));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
    if (*c.installedFile) {
      EXPECT_TRUE(std::filesystem::exists(dir_ / (std::string("machine/") + c.installedFile)));
      EXPECT_NE(run.output.find("Installation Completed"), std::string::npos);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/c/OS2/INSTALL/QXINST.LOG"));
    }
  }
}

TEST_F(Answers, TheSampleFileInstallsTheSampleProduct) {
  RunResult run = Run(std::string("--answers ") + QUIVOX_SOURCE_DIR + "/sample/zova/answers.ini");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "machine/c/APPS/ZOVA/tools/zovacfg.cmd"));
  // The environment variable names the same file.
  MakeMachine("again");
  run = Run("", "again", std::string("QUIVOX_ANSWERS=") + QUIVOX_SOURCE_DIR + "/sample/zova/answers.ini");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(Tree(dir_ / "again/c/APPS"), Tree(dir_ / "machine/c/APPS"));
}

struct BadCase {
  const char* text;
  const char* error;  // after "FILE"
};

const BadCase kBad[] = {
    {"[wizard]\nlicence = accept\ntpye = express\n", ":3: unknown key \"tpye\""},
    {"[wizzard]\n", ":1: unknown section [wizzard]"},
    {"[wizard]\nlicence = yes\n", ":2: licence = yes: expected accept or decline"},
    {"[wizard]\n# fine\nfinish = later\n", ":3: finish = later: expected reboot-later or reboot-now"},
};

TEST_F(Answers, BadFilesAreRefusedBeforeAnyPage) {
  for (const BadCase& b : kBad) {
    SCOPED_TRACE(b.text);
    const std::string file = Write("bad.ini", b.text);
    RunResult run = Run("--answers " + file);
    EXPECT_EQ(run.exitCode, 65) << run.output;
    EXPECT_NE(run.output.find(file + b.error), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("dialog 33"), std::string::npos) << "no page before the refusal";
  }
  RunResult missing = Run("--answers " + (dir_ / "none.ini"));
  EXPECT_EQ(missing.exitCode, 65);
  EXPECT_NE(missing.output.find("none.ini: cannot be read"), std::string::npos) << missing.output;
}

TEST_F(Answers, StoppedRunIsCleanedUpAndToldApart) {
  // A newer file on disk brings the overwrite question; cancel stops the run.
  std::filesystem::create_directories(dir_ / "machine/c/OS2/DLL");
  Write("machine/c/OS2/DLL/QRXPMI.DLL", "newer");
  RunCommand("touch -d 2035-01-01 " + (dir_ / "machine/c/OS2/DLL/QRXPMI.DLL"));
  RunResult run = Run("--log " + (dir_ / "run.log") + " --answers " +
                      Write("a.ini", "[wizard]\nlicence = accept\ntype = express\noverwrite-newer = cancel\n"
                                     "delete-on-abort = yes\nfinish = reboot-later\n"));
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/c/ZOVA/tools/zovacfg.cmd"));
  EXPECT_NE(LogSection().find("<Removed>"), std::string::npos) << LogSection();
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_NE(log.find("shown: page 331 \"Software Licence Agreement\""), std::string::npos) << log;
  EXPECT_NE(log.find("installation log: <Removed>"), std::string::npos) << log;
  EXPECT_NE(log.find(" exit code 10\n"), std::string::npos) << log;

  // Without an answer for the question the run is still cleaned up, then
  // ends naming the key.
  Write("machine/c/OS2/DLL/QRXPMI.DLL", "newer");
  RunCommand("touch -d 2035-01-01 " + (dir_ / "machine/c/OS2/DLL/QRXPMI.DLL"));
  run = Run("--answers " + Write("b.ini", "[wizard]\nlicence = accept\ntype = express\n"
                                          "finish = reboot-later\n"));
  EXPECT_EQ(run.exitCode, 125) << run.output;
  EXPECT_NE(run.output.find("add \"overwrite-newer = yes|no|all|cancel\""), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "machine/c/ZOVA/tools/zovacfg.cmd"));
}

}  // namespace
