// The installer stub with payloads from our writer, on sample machines.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_installer.h"
#include "pack/machine_writer.h"
#include "pack/payload_writer.h"

namespace {
const std::string kTitle = "Installing Kelvaro ZOVA Graphics";
// The fields are separated by dashes and the script ends in a tilde. The package count of 2
// matches the two archives that Payload appends.
const std::string kScript = "Kelvaro ZOVA Graphics-2.1-" + kTitle +
                            "-C:\\-------DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q-100-275-2-"
                            "Misc. Files-QRX Main Package~";

// When a scenario expects no message, none of these may appear anywhere in the output.
const std::string kRefusals[] = {
    "OS/2 2.x is not supported!", "FixPak 32 or later", "FixPak 5 or later",
    "Could not open SFX archive", "Could not find Zevareduzozed header",
    "Could not load all required variables!", "megabytes of free disk space"};

struct Scenario {
  const char* why;
  SampleMachine machine;
  std::string payload;        // appended to the stub as is
  std::string message;        // expected in the output ("" = none of ours)
  int exitCode;
  bool earlyMessage = true;   // shown before the script: no caption
};

// Two archives with file counts 4 and 105, to match the two package names at the end of kScript.
std::string Payload(const std::string& script) {
  return BuildPayload(script, {{"ARCHIVE0", 4}, {"ARCHIVE1", 105}});
}

// The defaults describe a machine that passes every check. Each scenario changes only what its
// name says: 0x21 is used as OS/2 2.11, 0x30 as Warp 3, 0x40 as Warp 4 and 0x45 as version 4.5.
SampleMachine Machine(uint8_t version = 0x40, int fixPak = 5, int64_t freeMb = 100,
                      bool installed = false, int fpk = -1) {
  SampleMachine m;
  m.version = version;
  m.fixPak = fixPak;
  m.freeMb = freeMb;
  m.productInstalled = installed;
  m.fixPakFileLevel = fpk;
  return m;
}

class Installer : public ::testing::Test {
 protected:
  // Builds the installer and the machine, runs it (argv0 replaces the name
  // the program is started under when given).
  RunResult Run(const SampleMachine& machine, const std::string& payload,
                const std::string& argv0 = "") {
    std::string error;
    EXPECT_TRUE(WriteSampleMachine(dir_ / "machine", machine, error)) << error;
    {
      // Leave the wizard on its first page; acknowledge every message.
      std::ofstream(dir_ / "operator") << "dialog 330: click 258\nmessage *: ok\n";
      // The inner scope closes the stream, so the installer is complete on disk before it is made
      // executable and started.
      std::ofstream out(dir_ / "installer", std::ios::binary);
      out << ReadAll(QUIVOX_BIN) << payload;
    }
    std::filesystem::permissions(dir_ / "installer", std::filesystem::perms::owner_all);
    const std::string env = "QUIVOX_MACHINE=" + (dir_ / "machine/machine.ini") +
                            " QUIVOX_OPERATOR=" + (dir_ / "operator") + " ";
    if (argv0.empty()) return RunCommand(env + dir_ / "installer");
    // `exec -a` gives the process the chosen argv[0]. With "/nonexistent" it cannot open its own
    // file by that name.
    return RunCommand(env + "bash -c 'exec -a " + argv0 + " " + (dir_ / "installer") + "'");
  }

  TempFolder dir_;
};

TEST_F(Installer, StartUpChecks) {
  const std::string space15 =
      "At least 15 megabytes of free disk space must be available on the boot drive!";
  const std::string space4 =
      "At least 4 megabytes of free disk space must be available on the boot drive!";
  std::string noTilde = Payload(kScript);
  // Turns the only end marker into a field separator.
  noTilde.replace(noTilde.find('~'), 1, "-");
  // Position 13 is just past the 13 characters of "QUIVOX-HEADER", so 33000 bytes without a tilde
  // follow the marker, more than the 32384 that are read.
  noTilde.insert(13, std::string(33000, 'x'));
  const Scenario scenarios[] = {
      {"complete script", Machine(), Payload(kScript), "", 0},
      {"no header marker", Machine(), "QUIVOX-HEADE" + kScript,
       "Could not find Zevareduzozed header in executable.", 2},
      {"no tilde within 32384 bytes", Machine(), noTilde, "Could not load all required variables!", 3},
      {"script ends before field 13", Machine(), Payload("P-1-" + kTitle + "-C:\\-----~"),
       "Could not load all required variables!", 3, false},
      {"base directory too long", Machine(), Payload("P-1-" + kTitle + "-C:\\X--------100-275-1-A~"),
       "Could not load all required variables!", 3, false},
      {"OS/2 2.11", Machine(0x21, 99), Payload(kScript), "OS/2 2.x is not supported!", 1},
      {"Warp 3 FixPak 31", Machine(0x30, 31), Payload(kScript),
       "FixPak 32 or later for OS/2 Warp is required!", 1},
      {"Warp 3 FixPak 32", Machine(0x30, 32), Payload(kScript), "", 0},
      {"Warp 4 FixPak 4", Machine(0x40, 4), Payload(kScript),
       "FixPak 5 or later for OS/2 Warp 4 is required!", 1},
      {"Warp 4 FixPak 4, FixPak file 5", Machine(0x40, 4, 100, false, 5), Payload(kScript), "", 0},
      {"Warp 4 FixPak 4, FixPak file 3", Machine(0x40, 4, 100, false, 3), Payload(kScript),
       "FixPak 5 or later for OS/2 Warp 4 is required!", 1},
      {"version 4.5 FixPak 0", Machine(0x45, 0), Payload(kScript), "", 0},
      {"15 MB free", Machine(0x40, 5, 15), Payload(kScript), "", 0},
      {"14 MB free", Machine(0x40, 5, 14), Payload(kScript), space15, 4, false},
      {"14 MB free, earlier installation", Machine(0x40, 5, 14, true), Payload(kScript), "", 0},
      {"4 MB free, earlier installation", Machine(0x40, 5, 4, true), Payload(kScript), "", 0},
      {"3 MB free, earlier installation", Machine(0x40, 5, 3, true), Payload(kScript), space4, 4,
       false},
  };
  for (const Scenario& s : scenarios) {
    const RunResult r = Run(s.machine, s.payload);
    EXPECT_EQ(r.exitCode, s.exitCode) << s.why << "\n" << r.output;
    if (!s.message.empty()) {
      EXPECT_NE(r.output.find(s.message), std::string::npos) << s.why << "\n" << r.output;
      // Early messages come before the script names the window title.
      EXPECT_EQ(r.output.find(kTitle) == std::string::npos, s.earlyMessage) << s.why << "\n" << r.output;
    } else {
      for (const std::string& refusal : kRefusals)
        EXPECT_EQ(r.output.find(refusal), std::string::npos) << s.why << "\n" << r.output;
    }
  }
}

TEST_F(Installer, NoLevelFilePasses) {
  SampleMachine m = Machine();
  m.systemLevelFile = false;
  EXPECT_EQ(Run(m, Payload(kScript)).exitCode, 0);
}

TEST_F(Installer, OwnFileThatCannotBeOpened) {
  RunResult r = Run(Machine(), Payload(kScript), "/nonexistent");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("Could not open SFX archive for reading!"), std::string::npos) << r.output;
  // The level check comes first.
  r = Run(Machine(0x30, 31), Payload(kScript), "/nonexistent");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("FixPak 32 or later"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("SFX"), std::string::npos) << r.output;
}

TEST_F(Installer, StartedThroughPath) {
  // This first run only writes the machine, the operator script and the installer. The second run
  // starts the installer by bare name through PATH from the root folder.
  Run(Machine(), Payload(kScript));
  const RunResult r = RunCommand("cd / && PATH=" + dir_.path.string() + ":$PATH QUIVOX_MACHINE=" +
                                 (dir_ / "machine/machine.ini") + " QUIVOX_OPERATOR=" +
                                 (dir_ / "operator") + " installer");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST_F(Installer, MalformedMachineStopsBeforeAnyStep) {
  Run(Machine(), Payload(kScript));
  std::ofstream(dir_ / "bad.ini") << "[drives]\nC = machine/c\n[unfinished\n";
  const RunResult r = RunCommand("QUIVOX_MACHINE=" + (dir_ / "bad.ini") + " QUIVOX_OPERATOR=" +
                                 (dir_ / "operator") + " bash -c 'exec -a /nonexistent " +
                                 (dir_ / "installer") + "'");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("bad.ini:3"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("SFX"), std::string::npos) << r.output;
}

TEST(Stub, HoldsNoPlainMarker) {
  const std::string stub = ReadAll(QUIVOX_BIN);
  ASSERT_GT(stub.size(), 10000u);
  // PackBuild expects the header marker exactly at the end of the stub, which only holds if the
  // stub contains no marker of its own.
  EXPECT_EQ(stub.find("QUIVOX-HEADER"), std::string::npos);
  EXPECT_EQ(stub.find("QUIVOX-ACE"), std::string::npos);
}
}  // namespace
