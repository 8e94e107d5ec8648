/*
 * Builds a throwaway OS/2 machine for each wizard test under a fresh /tmp directory: folders
 * mapped to drives C:, D: and E:, a starter CONFIG.SYS, fixed free-space figures, and reset
 * installer, window, hardware and wizard state, with the product's variables and script fields
 * filled in. MakePayload packs two ACE archives into a payload file and leaves it open as
 * PayloadStream, which the wizard reads. Package 0 holds the driver table, readme and optional
 * licence; package 1 holds mainFiles_. SetUp calls MakePayload last, so a test that changes
 * readme_, licence_ or mainFiles_ must call it again. RunWizard then loops over page dialogs with
 * a scripted headless presenter, and TearDown closes the stream and deletes the directory.
 */
#include "wizard_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ace/extract.h"
#include "engine/config_sys.h"
#include "engine/install_run.h"
#include "hwdetect/hwdetect.h"
#include "os2/devices.h"
#include "os2/files.h"
#include "os2/find.h"
#include "os2/machine.h"
#include "os2/oemhlp.h"
#include "ui/headless.h"
#include "os2/pm/model.h"
#include "os2/pm/threads.h"
#include "os2/queues.h"
#include "pack/ace_writer.h"
#include "pack/payload_writer.h"
#include "payload/install_script.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "shared/fixed_paths.h"
#include "support/installer_state.h"
#include "update/update.h"
#include "wizard/wizard.h"

namespace {

// Wraps each name/bytes pair as an in-memory entry and writes them with default options. count
// receives the writer's file count, which MakePayload stores as the package's fileCount. A failed
// write is a non-fatal test failure, and the output is still returned.
std::vector<uint8_t> Archive(const std::vector<std::pair<std::string, std::string>>& files,
                             int& count) {
  std::vector<AceEntryInput> entries;
  for (const auto& [name, bytes] : files) {
    AceEntryInput e;
    e.name = name;
    e.useData = true;
    e.data.assign(bytes.begin(), bytes.end());
    // The same fixed packed date and time is used for every entry, so no archive bytes depend on
    // the current clock.
    e.dosTime = (44u << 25) | (5u << 21) | (1u << 16) | (10u << 11);
    entries.push_back(std::move(e));
  }
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(WriteAceArchive(entries, {}, out, count, error)) << error;
  return out;
}

}  // namespace

void WizardTest::SetUp() {
  char pattern[] = "/tmp/quivox-wizard-XXXXXX";
  // mkdtemp fills in the X's in place. ASSERT ends SetUp on failure, before root_ is set.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  for (const char* d : {"c/OS2/INSTALL", "c/APPS/TOOLS", "c/Desktop", "d/APPS", "e"})
    std::filesystem::create_directories(root_ / d);
  // CONFIG.SYS is written in binary mode so its CRLF line ends stay as written.
  std::ofstream(root_ / "c/CONFIG.SYS", std::ios::binary) << "LIBPATH=.;C:\\OS2\\DLL\r\nREM x\r\n";
  Machine machine;
  machine.drives['C'] = (root_ / "c").string();
  machine.drives['D'] = (root_ / "d").string();
  machine.drives['E'] = (root_ / "e").string();
  machine.bootDrive = 'C';
  machine.freeSpaceMb = {{'C', 200}, {'D', 100}, {'E', 10}};
  // /bin/true exits 0, so any command the installer runs succeeds without doing anything.
  machine.commandProcessor = "/bin/true";
  // No PCI bus until a test calls UsePci.
  machine.pciSource = "none";
  UseMachine(machine);

  // Global state left by the previous test is reset here, before this test's variables and script
  // fields are filled in below.
  ResetWindowSystem();
  ResetInstallerState();
  ResetHwDetect();
  ResetOemhlp();
  ResetDevices();
  ResetFindHandles();
  ResetUpdate();
  ResetWizard();
  SetVariable("%INSTALLPATH%", "C:\\");
  SetVariable("%BOOTDRIVE%", "C");
  SetVariable("%PRODUCT%", "Kelvaro ZOVA Graphics");
  InstallScript.ProductName = "Kelvaro ZOVA Graphics";
  InstallScript.ProductVersion = "2.1";
  InstallScript.WindowTitle = "Installing Kelvaro ZOVA Graphics";
  InstallScript.FolderList = "Kelvaro ZOVA,,<WP_DESKTOP>,<KELVARO_DESKTOP>,";
  InstallScript.ConfigLineList = "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q";
  InstallScript.PictureWidth = 100;
  InstallScript.PictureHeight = 275;
  // Matches the two packages MakePayload builds. Packages[0] and Packages[1] are named
  // accordingly.
  InstallScript.PackageCount = 2;
  InstallScript.FieldCount = 14;
  Packages[0].name = "Misc. Files";
  Packages[1].name = "QRX Main Package";
  licence_ = "You may use this product.\r\n";
  // Numbered CRLF lines let a test that compares readme_ whole catch a missing, truncated or
  // reordered line.
  for (int i = 0; i < 300; ++i) readme_ += "Release note line " + std::to_string(i) + ".\r\n";
  MakePayload();
}

void WizardTest::MakePayload(bool withLicence) {
  // Any previous stream is closed first, so a rebuild never leaves the old payload open.
  if (PayloadStream) std::fclose(PayloadStream);
  PayloadStream = nullptr;
  std::vector<std::pair<std::string, std::string>> support = {
      {"driver.tab", "0 1002:4754 mach64.drv ; ATI 3D Rage\r\n1 5333:8811 s3.drv ; S3\r\n"},
      {"readme.txt", readme_}};
  // With withLicence false, package 0 carries no license.txt.
  if (withLicence) support.push_back({"license.txt", licence_});
  std::vector<PayloadPackage> packages(2);
  std::vector<uint8_t> bytes = Archive(support, packages[0].fileCount);
  packages[0].archive.assign(bytes.begin(), bytes.end());
  bytes = Archive(mainFiles_, packages[1].fileCount);
  packages[1].archive.assign(bytes.begin(), bytes.end());
  const std::string path = (root_ / "payload.bin").string();
  // trunc overwrites the earlier payload. The temporary ofstream is flushed and closed at the end
  // of this statement, before fopen reopens the file for reading.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << BuildPayload("script~", packages);
  PayloadStream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(PayloadStream, nullptr);
}

// "none" is passed straight to UsePciSource. Any other text is written to bus.lst under root_, and
// that file becomes the PCI source.
void WizardTest::UsePci(const std::string& list) {
  if (list == "none") {
    UsePciSource("none");
    return;
  }
  const std::string path = (root_ / "bus.lst").string();
  std::ofstream(path) << list;
  UsePciSource(path);
}

void WizardTest::TearDown() {
  ResetEngine();
  ResetQueues();
  ResetWindowSystem();
  ResetWizard();
  ResetOemhlp();
  // The stream is closed before remove_all deletes the directory that holds the payload.
  // remove_all reports errors through ignored instead of throwing.
  if (PayloadStream) std::fclose(PayloadStream);
  PayloadStream = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// Parses the operator script, where a parse error is a test failure, and sends the presenter's
// output to a tmpfile. Every prompt the script does not answer is reported as a failure. Each pass
// records and runs the dialog for the current WizardPage, so a page that moves WizardPage and ends
// with another result leads to the next pass. The loop stops on 1 or DID_ERROR.
WizardRun WizardTest::RunWizard(const std::string& operatorScript) {
  WizardRun run;
  OperatorScript script;
  std::string error;
  EXPECT_TRUE(ParseOperatorScript(operatorScript, &script, &error)) << error;
  std::FILE* out = std::tmpfile();
  HeadlessPresenter presenter(script, out);
  presenter.onUnanswered = [](const std::string& line) { ADD_FAILURE() << line; };
  SetPresenter(&presenter);
  WinCreateMsgQueue(WinInitialize(0), 0);
  do {
    run.pages.push_back(PageDialog(WizardPage));
    run.result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0,
                           PageDialog(WizardPage), nullptr);
  } while (run.result != 1 && run.result != DID_ERROR);
  // Joins whichever install, update and viewer threads were started. An id of 0 or less is
  // skipped.
  for (int thread : {InstallThread, UpdateThread, ViewerThreadId})
    if (thread > 0) WaitThread(thread);
  SetPresenter(nullptr);
  // Reads the tmpfile back from the start into the transcript. A tmpfile is deleted when it is
  // closed.
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) run.transcript.push_back(static_cast<char>(c));
  std::fclose(out);
  return run;
}
