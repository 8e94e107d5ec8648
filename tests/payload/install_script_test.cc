/*
 * Checks that install scripts load from a payload file and parse as '-'-separated fields ended by
 * '~'. The tests cover limits on length, field and package counts, and the reading of integer
 * fields. Parsing fills the globals InstallScript and Packages, and each test reads them right
 * after the call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pack/payload_writer.h"
#include "payload/install_script.h"
#include "payload/payload.h"

namespace {
// Sixteen fields. Two empty fields come before the config line, and the last five are picture
// width, picture height, package count 2 and the two package names.
const std::string kShippedFields =
    "Kelvaro ZOVA Graphics-2.1-Installing Kelvaro ZOVA Graphics-C:\\-"
    "Kelvaro ZOVA,,<WP_DESKTOP>,<KELVARO_DESKTOP>,OPEN=DEFAULT;-"
    "Setup,%USERPATH%\\disk\\setup.exe,,<KELVARO_DESKTOP>,<KELVARO_SETUP>,STARTUPDIR=%USERPATH%;-"
    "System,<WP_SYSTEM>,<KELVARO_DESKTOP>,<KELVARO_SYSTEM>-"
    "Read me,WPUrl,<KELVARO_DESKTOP>,<KELVARO_README>,URL=%USERPATH%\\readme.txt;-"
    "--"
    "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q-"
    "100-275-2-Misc. Files-QRX Main Package~";

// Cycles through 16 values, so fields 12 to 14 are 100, 275 and 2 and fields 15 and 16 are package
// names. The separator after the last field is last, so Fields(4) gives "P-1.0-T-C:\~".
std::string Fields(int count, char last = '~') {
  std::string s;
  const char* values[] = {"P", "1.0", "T", "C:\\", "", "", "", "", "", "", "", "100", "275", "2",
                          "A", "B"};
  for (int i = 0; i < count; ++i) s += std::string(values[i % 16]) + (i + 1 == count ? last : '-');
  return s;
}

int LoadFromFile(const std::string& bytes) {
  char name[] = "/tmp/quivox-script-XXXXXX";
  const int fd = mkstemp(name);
  // PayloadStream must be set before LoadInstallScript and is reset to nullptr afterwards, so no
  // later test sees a closed stream.
  std::FILE* f = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  PayloadStream = std::fopen(name, "rb");
  const int result = LoadInstallScript();
  std::fclose(PayloadStream);
  PayloadStream = nullptr;
  std::remove(name);
  return result;
}

TEST(InstallScript, ShippedScriptLoads) {
  ASSERT_EQ(LoadFromFile("stub bytes" + BuildPayload(kShippedFields, {{"ARCHIVE", 4}})), 1);
  EXPECT_EQ(InstallScript.ProductName, "Kelvaro ZOVA Graphics");
  EXPECT_EQ(InstallScript.ProductVersion, "2.1");
  EXPECT_EQ(InstallScript.WindowTitle, "Installing Kelvaro ZOVA Graphics");
  EXPECT_EQ(InstallScript.BaseDirectoryField, "C:\\");
  EXPECT_EQ(InstallScript.ShadowList, "System,<WP_SYSTEM>,<KELVARO_DESKTOP>,<KELVARO_SYSTEM>");
  EXPECT_EQ(InstallScript.SetVariableList, "");
  EXPECT_EQ(InstallScript.PathListAdditions, "");
  EXPECT_EQ(InstallScript.ConfigLineList, "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q");
  EXPECT_EQ(InstallScript.PictureWidth, 100);
  EXPECT_EQ(InstallScript.PictureHeight, 275);
  EXPECT_EQ(InstallScript.PackageCount, 2);
  EXPECT_EQ(InstallScript.FieldCount, 16);
  EXPECT_EQ(Packages[0].name, "Misc. Files");
  EXPECT_EQ(Packages[1].name, "QRX Main Package");
  EXPECT_EQ(Packages[0].PackageSelected, 0);
}

TEST(InstallScript, TildePositionAgainstTheBufferLimit) {
  // The "~" as the 32384th byte behind the marker loads; one byte later not.
  const std::string head = Fields(16).substr(0, Fields(16).size() - 1);
  for (const auto& [tildeAt, expected] : {std::pair{32384, 1}, std::pair{32385, 0}}) {
    std::string script = head + std::string(tildeAt - 1 - head.size(), 'x') + "~";
    ASSERT_EQ(script.size(), static_cast<size_t>(tildeAt));
    EXPECT_EQ(LoadFromFile(BuildPayload(script, {{"A", 1}})), expected) << tildeAt;
  }
  // The end of the file ends the walk like the end of the buffer.
  EXPECT_EQ(LoadFromFile(std::string("QUIVOX-HEADER") + head), 0);
}

TEST(InstallScript, IntegerFields) {
  struct Case { std::string text; int32_t value; } cases[] = {
      {"100", 100}, {" 42x", 42}, {"", 0}, {"abc", 0}, {"+7", 7},
      {"\t 9", 9}, {"99999999999", INT32_MAX}, {"007", 7},
  };
  for (const Case& c : cases) {
    const std::string script = "P-1-T-C:\\-------" "-" + c.text + "-275-0~";
    ASSERT_EQ(ParseInstallScript(script.data(), script.size()), 1) << c.text;
    EXPECT_EQ(InstallScript.PictureWidth, c.value) << c.text;
  }
}

TEST(InstallScript, WhatTheTablesCannotHoldIsIncomplete) {
  // At least 14 fields must be present. A base directory longer than three characters fails, and
  // so does a package count over 20.
  struct Case { const char* why; std::string script; int result; } cases[] = {
      {"all 14 fields, no names", Fields(14), 1},
      {"ends at field 12", Fields(13), 0},
      {"ends at field 3", Fields(4), 0},
      {"no tilde", Fields(16, '-'), 0},
      {"empty", "", 0},
      {"tilde only", "~", 0},
      {"base directory of 4", "P-1-T-C:\\A--------100-275-1-A~", 0},
      {"base directory of 3", "P-1-T-D:\\--------100-275-1-A~", 1},
      {"empty base directory", "P-1-T---------100-275-1-A~", 1},
      {"21 packages", "P-1-T-C:\\--------100-275-21-A~", 0},
      {"20 packages", "P-1-T-C:\\--------100-275-20-A~", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseInstallScript(c.script.data(), c.script.size()), c.result) << c.why;

  std::string names = "P-1-T-C:\\--------100-275-2";
  for (int i = 0; i < 20; ++i) names += "-N" + std::to_string(i);
  // Names are kept up to Packages[19] even though only 2 packages are declared, and a twenty-first
  // name fails.
  EXPECT_EQ(ParseInstallScript((names + "~").data(), names.size() + 1), 1);
  EXPECT_EQ(Packages[19].name, "N19");  // more names than packages: all kept
  EXPECT_EQ(InstallScript.PackageCount, 2);
  names += "-N20~";
  EXPECT_EQ(ParseInstallScript(names.data(), names.size()), 0);
  // A hostile script of nothing but separators stops early and stores nothing odd.
  const std::string dashes(32384, '-');
  EXPECT_EQ(ParseInstallScript(dashes.data(), dashes.size()), 0);
}

TEST(InstallScript, FieldsAreTextsAndEmptyFieldsArePresent) {
  // An embedded NUL ends the field text, as the expected values show. With eight dashes the script
  // has 15 fields.
  const std::string script = std::string("Pro\0duct-1-T-C:\\", 16) + "--------100-275-1-" +
                             std::string("Na\0me~", 6);
  ASSERT_EQ(ParseInstallScript(script.data(), script.size()), 1);
  EXPECT_EQ(InstallScript.ProductName, "Pro");
  EXPECT_EQ(Packages[0].name, "Na");
  EXPECT_EQ(InstallScript.FieldCount, 15);
  EXPECT_EQ(InstallScript.ObjectList, "");
}
}  // namespace
