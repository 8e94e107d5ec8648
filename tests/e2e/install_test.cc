// The real installer installs the sample product on a temporary machine,
// headless, with an operator script playing the user.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_installer.h"
#include "pack/machine_writer.h"

namespace {

// One row per scenario. The text in `pages` goes between the two fixed opening dialog lines and
// the closing "message *: ok" line of the operator script. `logTail` must match the last bytes of
// the log exactly, CR/LF pairs included.
struct InstallCase {
  const char* why;
  const char* pages;  // operator lines for pages 336 to 341
  bool installed;     // files stay on C:
  const char* logTail;
};

// Only the third case clicks 258 on dialog 340 and answers yes to the message that starts "Do you
// wish". So it alone expects `<Removed>` at the end of the log and no product files on C:.
const InstallCase kCases[] = {
    {"express installation",
     "dialog 336: click 371\ndialog 339: click 371\ndialog 340: wait\n"
     "dialog 341: click 368; click 371\n",
     true, "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n<End>\r\n"},
    {"custom installation into the same place",
     "dialog 336: click 363; click 371\ndialog 337: text 367 C:\\ZOVA\\; click 371\n"
     "dialog 338: click 363; click 371\ndialog 339: click 371\ndialog 340: wait\n"
     "dialog 341: click 371\n",
     true, "<End>\r\n"},
    {"exit during the run, files removed",
     "dialog 336: click 371\ndialog 339: click 371\ndialog 340: click 258; wait\n"
     "dialog 341: click 371\nmessage \"Do you wish*\": yes\n",
     false, "<Removed>\r\n<End>\r\n"},
};

TEST(Install, SampleProductOnASampleMachine) {
  // Each case gets its own temporary folder, machine and freshly built installer, so no case can
  // see files left by another.
  for (const InstallCase& c : kCases) {
    SCOPED_TRACE(c.why);
    TempFolder dir;
    SampleMachine machine;
    machine.freeMb = 200;
    machine.ftp = "no";
    std::string error;
    ASSERT_TRUE(WriteSampleMachine(dir / "machine", machine, error)) << error;
    // CONFIG.SYS is read right after the machine is written, so `before` is the untouched file
    // that both the edited-file check and the CONFIG.QRX check compare against.
    const std::string before = ReadAll(dir / "machine/c/CONFIG.SYS");
    RunResult built = RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + QUIVOX_SOURCE_DIR +
                                 "/sample/zova/product.ini --stub " + QUIVOX_BIN + " -o " +
                                 (dir / "installer"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    std::ofstream(dir / "operator") << "dialog 330: click 371\ndialog 331: check 361; click 371\n"
                                    << c.pages << "message *: ok\n";
    RunResult run = RunCommand("QUIVOX_MACHINE=" + (dir / "machine/machine.ini") +
                               " QUIVOX_OPERATOR=" + (dir / "operator") + " " + (dir / "installer"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Kelvaro ZOVA Graphics Installation Completed"), std::string::npos)
        << run.output;

    const std::string log = ReadAll(dir / "machine/c/OS2/INSTALL/QXINST.LOG");
    // rfind with position 0 can only match at offset 0, so this checks that the log begins with
    // the header, version and start lines.
    EXPECT_EQ(log.rfind("[Kelvaro ZOVA Graphics]\r\n<Version>,2.1\r\n<Start>\r\n", 0), 0u) << log;
    if (c.installed) {
      EXPECT_NE(log.find("<FileInst>,C:\\ZOVA\\disk\\setup.cmd\r\n"), std::string::npos) << log;
    }
    // Without this size check, a log shorter than the tail would make the subtraction wrap around
    // and substr would throw instead of failing cleanly.
    ASSERT_GE(log.size(), std::string(c.logTail).size());
    EXPECT_EQ(log.substr(log.size() - std::string(c.logTail).size()), c.logTail) << log;

    const std::string config = ReadAll(dir / "machine/c/CONFIG.SYS");
    EXPECT_EQ(std::filesystem::exists(dir / "machine/c/ZOVA/tools/zovacfg.cmd"), c.installed);
    if (c.installed) {
      EXPECT_EQ(ReadAll(dir / "machine/c/ZOVA/tools/zovacfg.cmd"),
                ReadAll(std::string(QUIVOX_SOURCE_DIR) + "/sample/zova/package1/USERDIR/tools/zovacfg.cmd"));
      EXPECT_EQ(config, before + "DEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n");
      // CONFIG.QRX must equal the original CONFIG.SYS and not the edited one.
      EXPECT_EQ(ReadAll(dir / "machine/c/CONFIG.QRX"), before) << "the copy is taken before the edit";
    } else {
      EXPECT_EQ(config, before) << "an aborted run leaves CONFIG.SYS alone";
    }
  }
}

}  // namespace
