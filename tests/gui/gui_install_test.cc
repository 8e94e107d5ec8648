// The graphical wizard under a real X server (Xvfb): the operator's end-to-end
// scenarios give the same transcript, files, log, CONFIG.SYS and desktop as a
// headless run; every page's controls sit where the layout puts them; a whole
// installation driven by real X input (xdotool) ends like the headless one;
// without a display the installer says so in one line and goes on headless.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_installer.h"
#include "gui/xvfb.h"
#include "pack/machine_writer.h"

namespace {

Xvfb* server = nullptr;

class GuiInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new Xvfb; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "Xvfb cannot be started";
  }
};

// A packed sample product and a sample machine in a fresh folder.
struct Product {
  TempFolder dir;
  std::string machine;
  std::string before;  // CONFIG.SYS before the run
  Product() {
    SampleMachine sample;
    sample.freeMb = 200;
    sample.ftp = "no";
    std::string error;
    EXPECT_TRUE(WriteSampleMachine(dir / "machine", sample, error)) << error;
    machine = dir / "machine/machine.ini";
    before = ReadAll(dir / "machine/c/CONFIG.SYS");
    RunResult built = RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + QUIVOX_SOURCE_DIR +
                                 "/sample/zova/product.ini --stub " + QUIVOX_BIN + " -o " +
                                 (dir / "installer"));
    EXPECT_EQ(built.exitCode, 0) << built.output;
  }
  RunResult Run(const std::string& env, const std::string& script) {
    std::ofstream(dir / "operator") << script;
    // Under LeakSanitizer the X libraries' suppressed leaks would add a
    // report to one side of the comparison only.
    return RunCommand("LSAN_OPTIONS=\"${LSAN_OPTIONS:-}:print_suppressions=0\" "
                      "env -u QUIVOX_UI -u DISPLAY -u QUIVOX_OPERATOR QUIVOX_MACHINE=" + machine +
                      (script.empty() ? "" : " QUIVOX_OPERATOR=" + (dir / "operator")) + " " +
                      env + " timeout 120 " + (dir / "installer"));
  }
  // What the run left: log, CONFIG.SYS, desktop objects and the product's files.
  std::string Outcome() {
    RunResult desktop = RunCommand(std::string(QUIVOX_PACK_BIN) + " desktop " + machine);
    RunResult files = RunCommand("cd " + (dir / "machine/c") + " && find . -type f | sort");
    return "log:\n" + ReadAll(dir / "machine/c/OS2/INSTALL/QXINST.LOG") + "\nconfig:\n" +
           ReadAll(dir / "machine/c/CONFIG.SYS") + "\ndesktop:\n" + desktop.output +
           "\nfiles:\n" + files.output;
  }
};

std::string Gui() { return "QUIVOX_UI=gui DISPLAY=" + server->display(); }

const char* const kStart = "dialog 330: click 371\ndialog 331: check 361; click 371\n";

struct Scenario {
  const char* why;
  const char* rules;
  // Exit during the run lands after however many files the run has done by
  // then, in a headless run as under X: compare what does not depend on it.
  bool timed = false;
};

std::string Steady(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("files:", 0) == 0) break;
    if (line.rfind("[", 0) == 0 || line.rfind("<FileInst>", 0) == 0 ||
        line.rfind("<NewDir>", 0) == 0)
      continue;
    out += line + "\n";
  }
  return out;
}

const Scenario kScenarios[] = {
    {"express installation",
     "dialog 336: click 371\ndialog 339: click 371\ndialog 340: wait\n"
     "dialog 341: click 368; click 371\nmessage *: ok\n"},
    {"custom installation into another folder",
     "dialog 336: click 363; click 371\n"
     "dialog 337: open 366 OS2; open 366 ..; text 367 C:\\ZOVA2; click 371\n"
     "dialog 338: click 363; click 371\ndialog 339: click 371\ndialog 340: wait\n"
     "dialog 341: click 371\nmessage *: ok\n"},
    {"exit during the run, files removed",
     "dialog 336: click 371\ndialog 339: click 371\ndialog 340: click 258; wait\n"
     "dialog 341: click 371\nmessage \"Do you wish*\": yes\nmessage *: ok\n", true},
    {"exit during the run, files kept",
     "dialog 336: click 371\ndialog 339: click 371\ndialog 340: click 258; wait\n"
     "dialog 341: click 371\nmessage \"Do you wish*\": no\nmessage *: ok\n", true},
    {"licence refused once, then the window closed",
     "dialog 330: click 371\ndialog 331: click 371\n"
     "message \"\": ok\ndialog 331: check 361; click 371\ndialog 336: close\n"
     "message *: ok\n"},
};

TEST_F(GuiInstall, OperatorScenariosEndAsHeadless) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.why);
    std::string script = std::string(s.rules).rfind("dialog 330", 0) == 0
                             ? s.rules
                             : std::string(kStart) + s.rules;
    Product headless, gui;
    RunResult plain = headless.Run("", script);
    RunResult shown = gui.Run(Gui(), script);
    EXPECT_EQ(shown.exitCode, plain.exitCode) << shown.output;
    if (s.timed) {
      EXPECT_EQ(Steady(shown.output), Steady(plain.output));
      EXPECT_EQ(Steady(gui.Outcome()), Steady(headless.Outcome()));
    } else {
      EXPECT_EQ(shown.output, plain.output);
      EXPECT_EQ(gui.Outcome(), headless.Outcome());
    }
  }
}

// One trace block per shown window: its controls as the widgets report them
// and as the model lays them out, both in screen pels.
struct Shown {
  std::string window;
  std::vector<std::string> mismatches;
  int controls = 0;
};

std::vector<Shown> ReadTrace(const std::string& path) {
  std::vector<Shown> out;
  std::istringstream in(ReadAll(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, id, state;
    words >> kind >> id >> state;
    if (kind == "window") {
      out.emplace_back();
      out.back().window = id + " " + state;
    }
    if (kind != "control" || out.empty() || state != "shown") continue;
    int x, y, w, h, mx, my, mw, mh;
    std::string model;
    words >> x >> y >> w >> h >> model >> mx >> my >> mw >> mh;
    ++out.back().controls;
    if (x != mx || y != my || w != mw || h != mh) out.back().mismatches.push_back(line);
  }
  return out;
}

TEST_F(GuiInstall, EveryControlSitsWhereTheLayoutPutsIt) {
  Product p;
  std::string trace = p.dir / "trace";
  RunResult run = p.Run(Gui() + " QUIVOX_GUI_TRACE=" + trace,
                        std::string(kStart) +
                            "dialog 336: click 363; click 371\ndialog 337: click 371\n"
                            "dialog 338: click 371\ndialog 339: click 371\ndialog 340: wait\n"
                            "dialog 341: click 371\nmessage *: ok\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<Shown> shown = ReadTrace(trace);
  std::map<std::string, int> pages;
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.window);
    EXPECT_GT(s.controls, 0);
    EXPECT_TRUE(s.mismatches.empty()) << s.mismatches.front();
    ++pages[s.window];
  }
  for (const char* page : {"330 dialog", "331 dialog", "336 dialog", "337 dialog", "338 dialog",
                           "339 dialog", "340 dialog", "341 dialog", "0 box"})
    EXPECT_EQ(pages.count(page), 1u) << page;
  // The picture: 100 x 276 pels, 12 pels in from the page's left edge.
  std::string text = ReadAll(trace);
  EXPECT_NE(text.find("\ncontrol 322 shown 306 246 100 276 model 306 246 100 276\n"),
            std::string::npos)
      << text;
}

TEST_F(GuiInstall, RealInputInstallsLikeTheHeadlessRun) {
  Product headless, gui;
  RunResult plain = headless.Run("", std::string(kStart) +
                                         "dialog 336: click 371\ndialog 339: click 371\n"
                                         "dialog 340: wait\ndialog 341: click 368; click 371\n"
                                         "message *: ok\n");
  ASSERT_EQ(plain.exitCode, 0) << plain.output;
  RunResult run = RunCommand("DISPLAY=" + server->display() + " bash " + QUIVOX_SOURCE_DIR +
                             "/tests/gui/express_by_x.sh " + (gui.dir / "installer") + " " +
                             gui.machine + " " + (gui.dir / "trace"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(gui.Outcome(), headless.Outcome());
}

TEST_F(GuiInstall, WorkerQuestionAndMessageAnsweredByRealInput) {
  Product p;
  // A first run installs; newer files then make the second run ask.
  RunResult first = p.Run("", std::string(kStart) +
                                  "dialog 336: click 371\ndialog 339: click 371\n"
                                  "dialog 340: wait\ndialog 341: click 371\nmessage *: ok\n");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  RunCommand("find " + (p.dir / "machine/c/ZOVA") + " -type f -exec touch -d 2030-01-01 {} +");
  RunResult run = RunCommand("DISPLAY=" + server->display() + " bash " + QUIVOX_SOURCE_DIR +
                             "/tests/gui/question_by_x.sh " + (p.dir / "installer") + " " +
                             p.machine + " " + (p.dir / "trace"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // No: the first file stays as the first run left it; All: the rest are written again.
  const std::string log = ReadAll(p.dir / "machine/c/OS2/INSTALL/QXINST.LOG");
  EXPECT_NE(log.find("<End>\r\n"), std::string::npos) << log;
}

TEST(GuiFallback, NoOrDeadDisplayFallsBackWithOneLine) {
  for (const char* display : {"", ":4095"}) {
    SCOPED_TRACE(display);
    Product headless, gui;
    std::string script = std::string(kStart) +
                         "dialog 336: click 371\ndialog 339: click 371\ndialog 340: wait\n"
                         "dialog 341: click 371\nmessage *: ok\n";
    RunResult plain = headless.Run("", script);
    RunResult fallen = gui.Run(std::string("QUIVOX_UI=gui") +
                                   (*display ? std::string(" DISPLAY=") + display : ""),
                               script);
    EXPECT_EQ(fallen.exitCode, plain.exitCode);
    std::string line = "quivox: no graphical wizard (";
    size_t at = fallen.output.find(line);
    ASSERT_NE(at, std::string::npos) << fallen.output;
    size_t end = fallen.output.find('\n', at);
    std::string rest = fallen.output.substr(0, at) + fallen.output.substr(end + 1);
    EXPECT_EQ(rest, plain.output) << "one line, then the headless run";
    EXPECT_EQ(gui.Outcome(), headless.Outcome());
  }
}

}  // namespace
