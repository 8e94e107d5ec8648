// A temporary OS/2 machine (C: boot with 200 MB free, D: with 100 MB, E:
// with 10 MB), an installer payload made by our writers, and the wizard run
// the way the start-up runs it, with an operator script playing the user.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os2/window.h"
#include "support/control_text.h"
#include "support/os2_files.h"

struct WizardRun {
  ULONG result = 0;        // of the last page
  std::string transcript;  // what the headless presenter printed
  std::vector<ULONG> pages;  // dialog ids in the order shown
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files of package 1 (names as archived) and of package 0.
  std::vector<std::pair<std::string, std::string>> mainFiles_ = {
      {"USERDIR\\disk\\setup.cmd", "@echo off\r\n"},
      {"USERDIR\\vxoption.exe", std::string(2000, 'x')},
      {"USERDIR\\tools\\zovacfg.cmd", "/* settings */\r\n"},
      {"OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD", "driver"},
  };
  std::string licence_, readme_;
  // Builds the payload and opens it as the PayloadStream (SetUp calls it
  // with the defaults above; call again after changing them).
  void MakePayload(bool withLicence = true);
  // The PCI bus: "none", or a device list.
  void UsePci(const std::string& list);

  // Runs the page loop from WizardPage until a page ends with 1, then waits
  // for the workers the pages started.
  WizardRun RunWizard(const std::string& operatorScript);

  std::string Host(const std::string& os2Path) { return testfiles::Host(os2Path); }
  void Write(const std::string& os2Path, const std::string& bytes) {
    testfiles::Write(os2Path, bytes);
  }
  std::string Read(const std::string& os2Path) { return testfiles::Read(os2Path); }
  bool Exists(const std::string& os2Path) { return testfiles::Exists(os2Path); }
  std::string LogText() { return Read("C:\\OS2\\INSTALL\\QXINST.LOG"); }

  std::filesystem::path root_;
};
