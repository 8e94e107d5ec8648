// Two installers started at once on one machine, for two products: the
// second waits for the first, and each keeps its own log section, its
// CONFIG.SYS line and its desktop folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "e2e/run_installer.h"
#include "pack/machine_writer.h"

namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The log section of one product: from its heading to its "<End>".
std::string SectionOf(const std::string& log, const std::string& product) {
  const size_t start = log.find("[" + product + "]\r\n");
  if (start == std::string::npos) return "";
  const size_t end = log.find("<End>\r\n", start);
  return end == std::string::npos ? log.substr(start) : log.substr(start, end + 7 - start);
}

TEST(TwoInstallers, EachKeepsItsSectionItsLineAndItsFolder) {
  TempFolder dir;
  SampleMachine machine;
  machine.freeMb = 200;
  machine.ftp = "no";
  std::string error;
  ASSERT_TRUE(WriteSampleMachine(dir / "machine", machine, error)) << error;

  // A second product beside the sample: its own name, ids, CONFIG.SYS line
  // and folder, and no files on the boot drive that the sample also has.
  const std::filesystem::path other = dir / "other";
  std::filesystem::copy(std::string(QUIVOX_SOURCE_DIR) + "/sample/zova", other,
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(other / "package1" / "OS2");
  std::string ini = ReadAll((other / "product.ini").string());
  ini = Replaced(ini, "Kelvaro ZOVA Graphics", "Other Graphics");
  ini = Replaced(ini, "<KELVARO_", "<OTHER_");
  ini = Replaced(ini, "QRXHELP.SYS", "OTHER.SYS");
  std::ofstream(other / "product.ini") << ini;

  for (const auto& [description, installer] :
       {std::pair{std::string(QUIVOX_SOURCE_DIR) + "/sample/zova/product.ini", dir / "zova"},
        std::pair{(other / "product.ini").string(), dir / "other-installer"}}) {
    RunResult built = RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + description +
                                 " --stub " + QUIVOX_BIN + " -o " + installer);
    ASSERT_EQ(built.exitCode, 0) << built.output;
  }
  // The support files both installers fetch into the boot root before
  // their runs may meet there: a newer one is simply taken again (Yes).
  const std::string start =
      "dialog 330: click 371\ndialog 331: check 361; click 371\ndialog 269: click 265\n";
  std::ofstream(dir / "zova-operator")
      << start << "dialog 336: click 371\ndialog 339: click 371\ndialog 340: wait\n"
      << "dialog 341: click 371\nmessage *: ok\n";
  std::ofstream(dir / "other-operator")
      << start << "dialog 336: click 363; click 371\ndialog 337: text 367 C:\\OTHER\\; click 371\n"
      << "dialog 338: click 363; click 371\ndialog 339: click 371\ndialog 340: wait\n"
      << "dialog 341: click 371\nmessage *: ok\n";
  const std::string before = ReadAll(dir / "machine/c/CONFIG.SYS");

  RunResult runs[2];
  const char* names[2] = {"zova", "other"};
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&, i] {
      const std::string name = names[i];
      runs[i] = RunCommand("QUIVOX_MACHINE=" + (dir / "machine/machine.ini") + " QUIVOX_OPERATOR=" +
                           (dir / (name + "-operator")) + " " +
                           (dir / (i == 0 ? "zova" : "other-installer")));
    });
  for (std::thread& t : threads) t.join();
  for (const RunResult& run : runs) EXPECT_EQ(run.exitCode, 0) << run.output;

  const std::string log = ReadAll(dir / "machine/c/OS2/INSTALL/QXINST.LOG");
  for (const char* product : {"Kelvaro ZOVA Graphics", "Other Graphics"}) {
    SCOPED_TRACE(product);
    const std::string section = SectionOf(log, product);
    ASSERT_NE(section, "") << log;
    EXPECT_EQ(std::count(section.begin(), section.end(), '['), 1) << "sections interleaved:\n" << log;
    EXPECT_EQ(section.substr(section.size() - 7), "<End>\r\n") << log;
  }
  EXPECT_NE(SectionOf(log, "Kelvaro ZOVA Graphics").find("<FileInst>,C:\\ZOVA\\tools\\zovacfg.cmd"),
            std::string::npos);
  EXPECT_NE(SectionOf(log, "Other Graphics").find("<FileInst>,C:\\OTHER\\tools\\zovacfg.cmd"),
            std::string::npos);

  const std::string config = ReadAll(dir / "machine/c/CONFIG.SYS");
  EXPECT_NE(config.find("DEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n"), std::string::npos) << config;
  EXPECT_NE(config.find("DEVICE=C:\\OS2\\OTHER.SYS /Q\r\n"), std::string::npos) << config;
  EXPECT_EQ(config.rfind(before, 0), 0u) << config;

  const std::string store = ReadAll(dir / "machine/c/OS2/WPSOBJ.INI");
  EXPECT_NE(store.find("objectid=<KELVARO_DESKTOP>"), std::string::npos) << store;
  EXPECT_NE(store.find("objectid=<OTHER_DESKTOP>"), std::string::npos) << store;
}

}  // namespace
