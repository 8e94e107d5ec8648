// quivox-pack build: refusals name the entry; a good description makes an
// installer whose script loads back field for field.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_installer.h"
#include "pack/ace_writer.h"
#include "pack/product_description.h"
#include "payload/install_script.h"

namespace {
// The refusal table edits this text, and the line numbers in its expected messages count its
// lines: ":6:" is picture-width, ":13:" and ":14:" are the two shadows, ":16:" is the object and
// ":22:" is the CONFIG.SYS line. Adding or removing a line here shifts them all.
const std::string kGood =
    "[product]\nname = Zeta Tools\nversion = 1.0\ntitle = Installing Zeta\nbase-directory = D:\\\n"
    "picture-width = 90\npicture-height = 250\n"
    "[folders]\nZeta | | <WP_DESKTOP> | <ZETA_FOLDER> | OPEN=DEFAULT;\n"
    "[programs]\nZeta | %USERPATH%\\z.exe | | <ZETA_FOLDER> | <ZETA_PGM> | STARTUPDIR=%USERPATH%;\n"
    "[shadows]\nSystem | <WP_SYSTEM> | <ZETA_FOLDER> | <ZETA_SYS>\n"
    "Readme | %USERPATH%\\readme.txt | <ZETA_FOLDER> | <ZETA_README>\n"
    "[objects]\nWeb | WPUrl | <ZETA_FOLDER> | <ZETA_WEB> | URL=http://zeta.example;\n"
    "[set-variables]\nZETA_HOME | %USERPATH% | 1\n"
    "[path-additions]\nLIBPATH | %USERPATH%\\DLL\n"
    "[config-lines]\nDEVICE=%BOOTDRIVE%:\\OS2\\ZETA.SYS /Q\n"
    "[package 0]\nname = Support\narchive = p0.ace\nfiles = 3\n"
    "[package 1]\nname = Main Files\narchive = p1.ace\nfiles = 7\n";

// Only the first occurrence of `from` is replaced.
struct Refusal {
  const char* why;
  std::string from, to;   // replaced in kGood
  std::string named;      // expected in the message
};

// An empty text makes a directory entry. The fixed dosTime makes every build produce identical
// archive bytes.
AceEntryInput Entry(const std::string& name, const std::string& text) {
  AceEntryInput e;
  e.name = name;
  e.directory = text.empty();
  e.useData = true;
  e.data.assign(text.begin(), text.end());
  e.dosTime = 0x5A2B6C3D;
  return e;
}

// Ready archives made by our writer: the packager decodes them whole and
// counts their entries before they go into an installer.
std::string Archive(const std::vector<AceEntryInput>& entries) {
  std::vector<uint8_t> bytes;
  int files = 0;
  std::string error;
  // On failure the test is marked failed, but whatever bytes were written are still returned.
  if (!WriteAceArchive(entries, {}, bytes, files, error)) ADD_FAILURE() << error;
  return std::string(bytes.begin(), bytes.end());
}

// Built once for each process and shared by all the tests. Its three entries match "files = 3" in
// kGood.
const std::string& ArchiveZero() {
  static const std::string bytes = Archive(
      {Entry("driver.tab", "0 1002:4754 x ; y\n"), Entry("license.txt", "licence"), Entry("readme.txt", "notes")});
  return bytes;
}

// Seven entries, directories counted, to match "files = 7" for package 1.
const std::string& ArchiveOne() {
  static const std::string bytes =
      Archive({Entry("OS2", ""), Entry("OS2\\ZETA.SYS", "sys"), Entry("USERDIR", ""), Entry("USERDIR\\DLL", ""),
               Entry("USERDIR\\DLL\\z.dll", "dll"), Entry("USERDIR\\readme.txt", "read me"),
               Entry("USERDIR\\z.exe", "exe")});
  return bytes;
}

class PackBuild : public ::testing::Test {
 protected:
  // Rewrites the description and both archives on every call, so an edit from one refusal case
  // never carries over into the next.
  RunResult Build(const std::string& description) {
    std::ofstream(dir_ / "product.ini") << description;
    std::ofstream(dir_ / "p0.ace", std::ios::binary) << ArchiveZero();
    std::ofstream(dir_ / "p1.ace", std::ios::binary) << ArchiveOne();
    return RunCommand(std::string(QUIVOX_PACK_BIN) + " build " + (dir_ / "product.ini") +
                      " --stub " + QUIVOX_BIN + " -o " + (dir_ / "installer"));
  }
  TempFolder dir_;
};

TEST_F(PackBuild, RefusesWhatTheScriptCannotCarry) {
  std::string many;
  // Adds packages 2 through 20 to the existing 0 and 1, making 21; the refusal is expected to name
  // the last one.
  for (int n = 2; n <= 20; ++n) many += "[package " + std::to_string(n) + "]\nname = P" +
                                        std::to_string(n) + "\narchive = p0.ace\nfiles = 1\n";
  const Refusal refusals[] = {
      {"dash in the name", "name = Zeta Tools", "name = Zeta-Tools", "name \"Zeta-Tools\""},
      {"tilde in the title", "title = Installing Zeta", "title = ~Zeta", "title"},
      {"dash in a list item", "<ZETA_WEB> | URL=http://zeta.example;", "<ZETA_WEB> | URL=a-b;",
       ":16: [objects] item 5 (setup string)"},
      {"comma in a list item", "Readme | %USERPATH%", "Read,me | %USERPATH%", ":14: [shadows] item 1"},
      {"comma in a CONFIG.SYS line", "ZETA.SYS /Q", "ZETA.SYS /Q,/V", ":22: [config-lines]"},
      {"tilde in a package name", "name = Main Files", "name = Main~Files", "[package 1] name"},
      {"base directory of 4", "base-directory = D:\\", "base-directory = D:\\Z", "base-directory"},
      {"wrong item count", "System | <WP_SYSTEM> | <ZETA_FOLDER> | <ZETA_SYS>",
       "System | <WP_SYSTEM> | <ZETA_SYS>", ":13: [shadows] entry has 3 items, needs 4"},
      {"21 packages", "files = 7\n", "files = 7\n" + many, "[package 20]: more than 20 packages"},
      {"package gap", "[package 1]", "[package 2]", "[package 2]"},
      {"unknown key", "picture-width = 90", "picture-widht = 90", ":6: unknown key"},
      {"missing archive", "archive = p1.ace", "archive = none.ace", "none.ace"},
  };
  for (const Refusal& r : refusals) {
    std::string description = kGood;
    const size_t at = description.find(r.from);
    ASSERT_NE(at, std::string::npos) << r.why;
    description.replace(at, r.from.size(), r.to);
    const RunResult result = Build(description);
    EXPECT_EQ(result.exitCode, 1) << r.why << "\n" << result.output;
    EXPECT_NE(result.output.find(r.named), std::string::npos) << r.why << "\n" << result.output;
    // No build in this test succeeds, so an installer file would have to come from a refused
    // build.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "installer")) << r.why;
  }
}

TEST_F(PackBuild, RefusesAMarkerFoundTooEarly) {
  // "ZETA QUIVOX" ending field 0 and "ACE0" starting field 1 spell package
  // 0's marker inside the script.
  std::string description = kGood;
  // The counts 10 and 13 are the lengths of "Zeta Tools" and "version = 1.0", so the whole value
  // is replaced.
  description.replace(description.find("Zeta Tools"), 10, "ZETA QUIVOX");
  description.replace(description.find("version = 1.0"), 13, "version = ACE0");
  const RunResult result = Build(description);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("package 0's marker"), std::string::npos) << result.output;
}

TEST_F(PackBuild, ScriptLoadsBackFieldForField) {
  const RunResult result = Build(kGood);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string installer = ReadAll(dir_ / "installer");
  const size_t header = installer.find("QUIVOX-HEADER");
  // The header marker must start right after the stub's bytes, which depends on the stub itself
  // not holding the marker.
  ASSERT_EQ(header, ReadAll(QUIVOX_BIN).size());
  // 13 is the length of "QUIVOX-HEADER". 32384 is the most script bytes after it, the same limit
  // within which the startup test expects the tilde.
  const std::string script = installer.substr(header + 13, 32384);
  ASSERT_EQ(ParseInstallScript(script.data(), script.size()), 1);
  EXPECT_EQ(InstallScript.ProductName, "Zeta Tools");
  EXPECT_EQ(InstallScript.BaseDirectoryField, "D:\\");
  // Each " | " separated line becomes comma-separated items. Consecutive lines of one section are
  // joined with a comma, as the two shadows show.
  EXPECT_EQ(InstallScript.FolderList, "Zeta,,<WP_DESKTOP>,<ZETA_FOLDER>,OPEN=DEFAULT;");
  EXPECT_EQ(InstallScript.ShadowList,
            "System,<WP_SYSTEM>,<ZETA_FOLDER>,<ZETA_SYS>,"
            "Readme,%USERPATH%\\readme.txt,<ZETA_FOLDER>,<ZETA_README>");
  EXPECT_EQ(InstallScript.SetVariableList, "ZETA_HOME,%USERPATH%,1");
  EXPECT_EQ(InstallScript.PathListAdditions, "LIBPATH,%USERPATH%\\DLL");
  EXPECT_EQ(InstallScript.ConfigLineList, "DEVICE=%BOOTDRIVE%:\\OS2\\ZETA.SYS /Q");
  EXPECT_EQ(InstallScript.PictureWidth, 90);
  EXPECT_EQ(InstallScript.PictureHeight, 250);
  EXPECT_EQ(InstallScript.PackageCount, 2);
  EXPECT_EQ(Packages[1].name, "Main Files");
  // Each package is its marker "QUIVOX-ACE" and index, then the file count, a dash, the byte size,
  // a tilde and the archive bytes. For package 1 that is "QUIVOX-ACE17-<size>~" followed by the
  // archive.
  EXPECT_NE(installer.find("QUIVOX-ACE1" "7-" + std::to_string(ArchiveOne().size()) + "~" + ArchiveOne()),
            std::string::npos);
  EXPECT_NE(installer.find("QUIVOX-ACE0" "3-" + std::to_string(ArchiveZero().size()) + "~" + ArchiveZero()),
            std::string::npos);
}
}  // namespace
