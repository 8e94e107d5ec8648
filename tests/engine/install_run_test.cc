// The whole run on its own thread against a temporary machine, with a
// stand-in page that finishes the run the way the wizard does.
#include <cstdio>
#include <string>
#include <vector>

#include "ace/crc.h"
#include "ace/format.h"
#include "engine/config_sys.h"
#include "engine/desktop_objects.h"
#include "engine/install_log.h"
#include "engine/install_run.h"
#include "engine/rollback.h"
#include "engine_fixture.h"
#include "os2/machine.h"
#include "os2/window.h"
#include "os2/wps.h"
#include "pack/ace_writer.h"
#include "pack/payload_writer.h"
#include "payload/install_script.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {

// Packs a DOS date and time with zero seconds; the year counts from 1980.
uint32_t Dos(int year, int month, int day, int hour, int minute) {
  return static_cast<uint32_t>((year - 1980) << 25 | month << 21 | day << 16 | hour << 11 |
                               minute << 5);
}

// An archive file entry whose bytes are given directly, with its DOS time.
AceEntryInput Entry(const std::string& name, const std::string& text, uint32_t time) {
  AceEntryInput e;
  e.name = name;
  e.useData = true;
  e.data.assign(text.begin(), text.end());
  e.dosTime = time;
  return e;
}

// A directory entry, always with the same fixed time.
AceEntryInput Directory(const std::string& name) {
  AceEntryInput e;
  e.name = name;
  e.directory = true;
  e.dosTime = Dos(2024, 5, 1, 9, 0);
  return e;
}

// Our writer refuses names it could not give back; a hostile archive is
// made by renaming an entry afterwards (same length) and sealing its header
// again.
void RenameEntry(std::string& archive, const std::string& from, const std::string& to) {
  // Takes the first occurrence of the name; equal lengths keep every header size unchanged.
  const size_t pos = archive.find(from);
  ASSERT_NE(pos, std::string::npos);
  ASSERT_EQ(from.size(), to.size());
  archive.replace(pos, from.size(), to);
  // Reads a little-endian 16-bit value from the archive.
  auto le16 = [&](size_t at) { return size_t(uint8_t(archive[at]) | uint8_t(archive[at + 1]) << 8); };
  // Walks the blocks, each a 2-byte check value, a 2-byte header size and the header body; the
  // block whose body holds the renamed bytes gets its check value recomputed.
  for (size_t at = 0; at + 4 <= archive.size();) {
    const size_t size = le16(at + 2), body = at + 4;
    if (pos >= body && pos < body + size) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data() + body);
      // The check value is the low 16 bits of the CRC-32 over the header body, stored
      // little-endian.
      const uint32_t crc = Crc32Update(kCrcStart, bytes, size);
      archive[at] = char(crc & 0xFF);
      archive[at + 1] = char((crc >> 8) & 0xFF);
      return;
    }
    // The flag byte follows the header type; with the add-size flag, a 32-bit packed size at
    // body+3 tells how much data follows the header before the next block.
    const bool addSize = uint8_t(archive[body + 1]) & kFlagAddSize;
    const size_t packed = addSize ? le16(body + 3) | le16(body + 5) << 16 : 0;
    at = body + size + packed;
  }
  // Reached only when the name lies in no header, for example inside packed data.
  FAIL() << "no header holds the name";
}

struct Placed {
  const char* path;
  std::string bytes;
  uint32_t time;
};

class InstallRunTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const std::string readme = [] {
      std::string s;
      for (int i = 0; i < 400; ++i) s += "Kelvaro ZOVA Graphics driver, line " + std::to_string(i) + "\r\n";
      return s;
    }();
    // Where each entry should end up, with its bytes and time; USERDIR names map to C:\ZOVA and
    // OS2 names to C:\OS2.
    files_ = {
        {"C:\\ZOVA\\disk\\setup.cmd", "@echo off\r\nrem set up\r\n", Dos(2024, 5, 1, 10, 0)},
        {"C:\\ZOVA\\vxoption.exe", std::string(3000, 'e'), Dos(2024, 5, 1, 10, 2)},
        {"C:\\OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD", "BPD data", Dos(2023, 12, 24, 18, 30)},
        {"C:\\ZOVA\\DOC\\README.TXT", readme, Dos(2024, 5, 2, 8, 0)},
        {"C:\\ZOVA\\DOC\\LICENSE.TXT", readme + "licence", Dos(2024, 5, 2, 8, 1)},
        {"C:\\OS2\\HELP\\ZOVA.HLP", "help", Dos(2024, 5, 2, 8, 2)},
    };
    // Package 1 holds five entries, two of them directories, so its progress counts run from 1 to
    // 5.
    std::vector<AceEntryInput> first = {
        Directory("USERDIR\\disk"),
        Entry("USERDIR\\disk\\setup.cmd", files_[0].bytes, files_[0].time),
        Entry("USERDIR\\vxoption.exe", files_[1].bytes, files_[1].time),
        Entry("OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD", files_[2].bytes, files_[2].time),
        Directory("OS2\\DRIVERS\\ZOVA\\CONFIG"),
    };
    // Package 2 is written solid, so its entries are decoded as one stream.
    std::vector<AceEntryInput> second = {
        Entry("USERDIR\\DOC\\README.TXT", files_[3].bytes, files_[3].time),
        Entry("USERDIR\\DOC\\LICENSE.TXT", files_[4].bytes, files_[4].time),
        Entry("OS2\\HELP\\ZOVA.HLP", files_[5].bytes, files_[5].time),
    };
    std::vector<PayloadPackage> packages(3);
    std::string error;
    std::vector<uint8_t> bytes;
    int count = 0;
    // Package 0 holds one file and is left unselected, so driver.tab must never appear.
    ASSERT_TRUE(WriteAceArchive({Entry("driver.tab", "x", Dos(2024, 1, 1, 0, 0))}, {}, bytes,
                                count, error)) << error;
    packages[0] = {std::string(bytes.begin(), bytes.end()), count};
    ASSERT_TRUE(WriteAceArchive(first, {}, bytes, count, error)) << error;
    packages[1] = {std::string(bytes.begin(), bytes.end()), count};
    AceWriteOptions solid;
    solid.solid = true;
    ASSERT_TRUE(WriteAceArchive(second, solid, bytes, count, error)) << error;
    packages[2] = {std::string(bytes.begin(), bytes.end()), count};
    packages_ = packages;
    UsePayload(packages);

    // Three packages, of which only 1 and 2 are chosen.
    InstallScript.PackageCount = 3;
    Packages[1].PackageSelected = 1;
    Packages[2].PackageSelected = 1;
    InstallScript.FolderList = "Kelvaro ZOVA,,<WP_DESKTOP>,<KELVARO_DESKTOP>,";
    InstallScript.ProgramList = "Options,%USERPATH%\\vxoption.exe,,<KELVARO_DESKTOP>,<KELVARO_OPTIONS>,";
    InstallScript.ShadowList = "System,<WP_SYSTEM>,<KELVARO_DESKTOP>,<KELVARO_SYSTEM>";
    InstallScript.ConfigLineList = "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q";
    InstallScript.PathListAdditions = "LIBPATH,%USERPATH%\\DLL";
    Write("C:\\CONFIG.SYS", "LIBPATH=.;C:\\OS2\\DLL\r\nREM keep\r\n");
    ActivateDriver = 1;
    Machine machine = CurrentMachine();
    // The command processor becomes a script that records how it was called, so the setup command
    // can be checked.
    machine.commandProcessor = MakeRecordingProcessor();
    UseMachine(machine);
    MakePage();
  }

  void TearDown() override {
    // Closes the stream UsePayload opened before the fixture removes the machine.
    if (PayloadStream) std::fclose(PayloadStream);
    PayloadStream = nullptr;
    EngineTest::TearDown();
  }

  // Runs the installation thread while this thread serves the page, then
  // enters the final page.
  // exitAtProgress > 0: the user presses "Exit Installation" while that
  // UM_PROGRESS is handled.
  void Run(int exitAtProgress = 0) {
    int progress = 0;
    // progress is captured by value and lives on in the mutable lambda, counting UM_PROGRESS
    // messages across calls.
    pageStorage_.onMessage = [this, exitAtProgress, progress](ULONG message) mutable {
      // Setting Aborted is what the Exit button does, and it only applies while the run is still
      // Running.
      if (message == UM_PROGRESS && ++progress == exitAtProgress && InstallState == RunState::Running)
        InstallState = RunState::Aborted;
      if (message != UM_INSTALLDONE) return;
      // The completion work runs here on the page's thread while the engine thread waits for the
      // message, as in the wizard.
      if (InstallState == RunState::Completed) {
        CreateDesktopObjects();
        EditConfigSys();
      } else if (WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                               "Do you wish to delete the files that were already copied?",
                               InstallScript.WindowTitle.c_str(), 0,
                               MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE) ==
                 MBID_YES) {
        // Yes marks the section removed and deletes its files; FilesDone is then reset to 0 after
        // the rollback's countdown.
        EndLogSectionRemoved();
        RollBackFiles();
        FilesDone = 0;
      }
      // WM_QUIT ends the message loop below.
      WinPostMsg(pageStorage_.window, WM_QUIT, 0, 0);
    };
    // The run gets a 32 KiB stack, the same small size the wizard gives it.
    int thread = BeginThread([](void*) { RunInstallation(); }, nullptr, 32768);
    ASSERT_GT(thread, 0);
    HAB anchor = WinInitialize(0);
    QMSG message;
    while (WinGetMsg(anchor, &message, 0, 0, 0)) WinDispatchMsg(anchor, &message);
    // Waiting after the loop makes sure the engine thread has returned before any check.
    WaitThread(thread);
    // Closes the log if the run left it open, so LogText reads finished records.
    EndLogSection();
  }

  void UsePayload(const std::vector<PayloadPackage>& packages) {
    if (PayloadStream) std::fclose(PayloadStream);
    // The payload is rebuilt with a fixed script text and reopened as the engine's input stream.
    Write("C:\\payload.bin", BuildPayload("script~", packages));
    PayloadStream = std::fopen(Host("C:\\payload.bin").c_str(), "rb");
    ASSERT_NE(PayloadStream, nullptr);
  }

  std::vector<Placed> files_;
  std::vector<PayloadPackage> packages_;
};

const char kHeader[] = "[Kelvaro ZOVA Graphics]\r\n<Version>,2.1\r\n<Start>\r\n";

TEST_F(InstallRunTest, ACompletedRunPlacesLogsAndConfigures) {
  // An earlier section of another product must stay at the front of the log.
  Write("C:\\OS2\\INSTALL\\QXINST.LOG", "[Older]\r\n<Version>,1\r\n<Start>\r\n<End>\r\n");
  Run();

  EXPECT_EQ(InstallState, RunState::Completed);
  EXPECT_EQ(AbortReason, 0);
  for (const Placed& f : files_) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(Read(f.path), f.bytes);
    EXPECT_EQ(DosTimeOf(f.path), f.time);
  }
  EXPECT_TRUE(Exists("C:\\OS2\\DRIVERS\\ZOVA\\CONFIG\\MODES"));
  EXPECT_TRUE(Exists("C:\\OS2\\DRIVERS\\ZOVA\\CONFIG\\OPTIONS"));
  EXPECT_FALSE(Exists("C:\\driver.tab"));  // package 0 is not selected

  // Records follow placement order; the LIBPATH edit is logged as removal of the old line and
  // addition of the extended one.
  EXPECT_EQ(LogText(),
            std::string("[Older]\r\n<Version>,1\r\n<Start>\r\n<End>\r\n") + kHeader +
                "<NewDir>,C:\\ZOVA\r\n<NewDir>,C:\\ZOVA\\disk\r\n"
                "<FileInst>,C:\\ZOVA\\disk\\setup.cmd\r\n<FileInst>,C:\\ZOVA\\vxoption.exe\r\n"
                "<NewDir>,C:\\OS2\\DRIVERS\r\n<NewDir>,C:\\OS2\\DRIVERS\\ZOVA\r\n"
                "<FileInst>,C:\\OS2\\DRIVERS\\ZOVA\\GRAPHICS.BPD\r\n"
                "<NewDir>,C:\\OS2\\DRIVERS\\ZOVA\\CONFIG\r\n"
                "<NewDir>,C:\\ZOVA\\DOC\r\n<FileInst>,C:\\ZOVA\\DOC\\README.TXT\r\n"
                "<FileInst>,C:\\ZOVA\\DOC\\LICENSE.TXT\r\n"
                "<NewDir>,C:\\OS2\\HELP\r\n<FileInst>,C:\\OS2\\HELP\\ZOVA.HLP\r\n"
                "<WPSFolderAdd>,Kelvaro ZOVA,,<WP_DESKTOP>,<KELVARO_DESKTOP>,\r\n"
                "<WPSProgramAdd>,Options,C:\\ZOVA\\vxoption.exe,,<KELVARO_DESKTOP>,<KELVARO_OPTIONS>,\r\n"
                "<WPSShadowAdd>,System,<WP_SYSTEM>,<KELVARO_DESKTOP>,<KELVARO_SYSTEM>\r\n"
                "<CFAddLine>,C:\\CONFIG.SYS,DEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n"
                "<CFRemLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL\r\n"
                "<CFAddLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;C:\\ZOVA\\DLL;\r\n"
                "<End>\r\n");
  EXPECT_EQ(Read("C:\\CONFIG.QRX"), "LIBPATH=.;C:\\OS2\\DLL\r\nREM keep\r\n");
  // The LIBPATH line changes in place and the DEVICE line is appended at the end.
  EXPECT_EQ(Read("C:\\CONFIG.SYS"),
            "LIBPATH=.;C:\\OS2\\DLL;C:\\ZOVA\\DLL;\r\nREM keep\r\nDEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n");
  // The recorded processor ran setup.cmd with /c and the argument qrx, inside the setup folder.
  EXPECT_EQ(ProcessorRecord(), "1\n[/c \"C:\\ZOVA\\disk\\setup.cmd\" qrx ]\n" +
                                   std::filesystem::canonical(Host("C:\\ZOVA\\disk")).string() +
                                   "\n");
  size_t stored = 0;
  // Counts the objects not marked standard: the folder, the program and the shadow.
  for (const WpsObject& o : DesktopObjects()) stored += !o.standard;
  EXPECT_EQ(stored, 3u);

  EXPECT_EQ(pageStorage_.messages,
            (std::vector<ULONG>{UM_PROGRESS, UM_PROGRESS, UM_PROGRESS, UM_PROGRESS, UM_PROGRESS,
                                UM_PROGRESS, UM_PROGRESS, UM_PROGRESS, UM_INSTALLDONE}));
  // The count starts again for the second package: five entries in the first, three in the second.
  EXPECT_EQ(pageStorage_.filesDoneSeen, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3}));
  EXPECT_EQ(pageStorage_.hint, "Press \"Exit Installation\" to Abort.");
  EXPECT_EQ(presenter_.Texts(), std::vector<std::string>{});
}

TEST_F(InstallRunTest, AnExitDuringTheFirstPackageStopsAndRollsBack) {
  // Exit is pressed during the second UM_PROGRESS, while the first package is being placed.
  Run(2);
  EXPECT_EQ(InstallState, RunState::Aborted);
  // A user exit leaves AbortReason 0, unlike the Cancel answer in the next test.
  EXPECT_EQ(AbortReason, 0);
  // The entry being placed was finished, then deleted by the rollback;
  // nothing later was written, directories stay.
  for (const Placed& f : files_) EXPECT_FALSE(Exists(f.path)) << f.path;
  EXPECT_TRUE(Exists("C:\\ZOVA\\disk"));
  EXPECT_FALSE(Exists("C:\\ZOVA\\DOC"));
  EXPECT_FALSE(Exists("C:\\OS2\\DRIVERS\\ZOVA\\CONFIG\\MODES"));  // its parent never came
  EXPECT_EQ(LogText(), std::string(kHeader) +
                           "<NewDir>,C:\\ZOVA\r\n<NewDir>,C:\\ZOVA\\disk\r\n"
                           "<FileInst>,C:\\ZOVA\\disk\\setup.cmd\r\n<Removed>\r\n<End>\r\n");
  // The backup was already made, so CONFIG.QRX exists and matches the unedited CONFIG.SYS.
  EXPECT_EQ(Read("C:\\CONFIG.QRX"), Read("C:\\CONFIG.SYS"));  // copied, not edited
  EXPECT_EQ(Read("C:\\CONFIG.SYS"), "LIBPATH=.;C:\\OS2\\DLL\r\nREM keep\r\n");
  EXPECT_EQ(ProcessorRecord(), "");  // no setup command after an abort
  EXPECT_EQ(DesktopObjects().size(), 14u);  // only the system's own objects
  EXPECT_EQ(presenter_.Texts(),
            (std::vector<std::string>{"User aborted installation!",
                                      "Do you wish to delete the files that were already copied?"}));
  // The second package was still opened (its count starts again at 0), then
  // the rollback counts down.
  EXPECT_EQ(pageStorage_.filesDoneSeen, (std::vector<int>{1, 2, -1}));
  // The page handler reset FilesDone after the rollback.
  EXPECT_EQ(FilesDone, 0);
}

TEST_F(InstallRunTest, CancelAtTheOverwriteQuestionAbortsAndKeepsFilesOnNo) {
  // The existing file is newer than the payload's, and C:\ZOVA already exists, so no <NewDir>
  // record appears for it below.
  Write("C:\\ZOVA\\vxoption.exe", "mine");
  SetDosTime("C:\\ZOVA\\vxoption.exe", Dos(2030, 1, 1, 0, 0));
  presenter_.AnswerQuestions({3});  // Cancel
  presenter_.AnswerYesNo(false);    // keep the copied files
  Run();
  EXPECT_EQ(InstallState, RunState::Aborted);
  // Cancel at the overwrite question gives AbortReason 2.
  EXPECT_EQ(AbortReason, 2);
  EXPECT_EQ(Read("C:\\ZOVA\\vxoption.exe"), "mine");
  EXPECT_EQ(Read("C:\\ZOVA\\disk\\setup.cmd"), files_[0].bytes);
  EXPECT_EQ(presenter_.Texts(),
            (std::vector<std::string>{
                "File \"C:\\ZOVA\\vxoption.exe\" has a newer modification time. Overwrite?",
                "User aborted installation!",
                "Do you wish to delete the files that were already copied?"}));
  // Run already ended the section, so this call adds nothing; the log holds one <End> and no
  // <Removed>, because No was answered.
  EndLogSection();
  EXPECT_EQ(LogText(), std::string(kHeader) +
                           "<NewDir>,C:\\ZOVA\\disk\r\n<FileInst>,C:\\ZOVA\\disk\\setup.cmd\r\n"
                           "<End>\r\n");
}

TEST_F(InstallRunTest, NoPackageSelectedStillCompletes) {
  Packages[1].PackageSelected = 0;
  Packages[2].PackageSelected = 0;
  Run();
  EXPECT_EQ(InstallState, RunState::Completed);
  EXPECT_EQ(presenter_.Texts(), std::vector<std::string>{"No packages selected for installation!"});
  // sizeof kHeader counts the terminating NUL, so minus 1 puts the folder record right after the
  // header.
  EXPECT_EQ(LogText().find("<WPSFolderAdd>,Kelvaro ZOVA,,<WP_DESKTOP>"), sizeof kHeader - 1);
  EXPECT_NE(ProcessorRecord(), "");  // the script still runs
}

// Nothing of a damaged package may be installed, logged or configured: the
// run refuses before its first write, so no later rollback can act on a
// record the archive forged, and CONFIG.SYS gets no driver line.
TEST_F(InstallRunTest, ADamagedPackageIsRefusedBeforeAnythingIsWritten) {
  std::string error;
  std::vector<uint8_t> bytes;
  int count = 0;
  ASSERT_TRUE(WriteAceArchive({Entry("USERDIR\\a.txt", "a", Dos(2024, 5, 1, 10, 0)),
                               Entry("USERDIR\\b__<FileInst>,C;\\CONFIG.SYS", "b",
                                     Dos(2024, 5, 1, 10, 0))},
                              {}, bytes, count, error))
      << error;
  PayloadPackage forged = {std::string(bytes.begin(), bytes.end()), count};
  // The writer refuses the line break, so same-length placeholders are written and then renamed,
  // with the header's check value recomputed.
  RenameEntry(forged.archive, "b__<FileInst>,C;", "b\r\n<FileInst>,C:");
  PayloadPackage damagedHeader = packages_[1];
  std::string& a = damagedHeader.archive;
  // The first file header follows the archive's main header: 4 bytes of check value and size plus
  // the main header's own size.
  const size_t firstFileHeader = 4 + (uint8_t(a[2]) | uint8_t(a[3]) << 8);
  a[firstFileHeader + 4 + 10] = char(a[firstFileHeader + 4 + 10] ^ 0x01);  // its unpacked size
  struct Case {
    const char* why;
    PayloadPackage package1;
  } cases[] = {{"an entry name forging a log record", forged},
               {"one damaged byte in the first file header", damagedHeader}};
  // The threadsafe style runs each death test in a freshly started copy of the test binary rather
  // than a plain fork, which suits a process that has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string config = Read("C:\\CONFIG.SYS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<PayloadPackage> packages = packages_;
    packages[1] = c.package1;
    UsePayload(packages);
    // The run must end the process with code 1 before creating the log or any folder.
    EXPECT_EXIT(RunInstallation(), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(Exists("C:\\OS2\\INSTALL\\QXINST.LOG"));
    EXPECT_FALSE(Exists("C:\\ZOVA"));
    // A rollback afterwards finds no section to act on, so CONFIG.SYS stays unchanged.
    RollBackFiles();
    EXPECT_EQ(Read("C:\\CONFIG.SYS"), config);
    EXPECT_FALSE(Exists("C:\\CONFIG.QRX"));
  }
}

// Comments are decoded on the run's own thread, whose stack is only 32 KiB
// deep; a commented package installs like any other.
TEST_F(InstallRunTest, CommentsAreDecodedOnTheRunsSmallStack) {
  AceWriteOptions commented;
  commented.comment = "Kelvaro ZOVA Graphics, package 1";
  std::vector<AceEntryInput> entries = {Entry("USERDIR\\a.txt", "a", Dos(2024, 5, 1, 10, 0))};
  entries[0].comment = "the first file";
  std::string error;
  std::vector<uint8_t> bytes;
  int count = 0;
  ASSERT_TRUE(WriteAceArchive(entries, commented, bytes, count, error)) << error;
  std::vector<PayloadPackage> packages = packages_;
  packages[1] = {std::string(bytes.begin(), bytes.end()), count};
  // Only the commented package 1 is selected.
  Packages[2].PackageSelected = 0;
  UsePayload(packages);
  Run();
  EXPECT_EQ(InstallState, RunState::Completed);
  EXPECT_EQ(Read("C:\\ZOVA\\a.txt"), "a");
}

TEST_F(InstallRunTest, AnUnopenableLogEndsTheProgram) {
  // Without C:\OS2 the log cannot be opened, and the run exits with code 1.
  std::filesystem::remove_all(root_ / "c" / "OS2");
  EXPECT_EXIT(RunInstallation(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
