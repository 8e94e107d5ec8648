// The destination page: drives offered, walking the directory tree, the
// previous installation directory.
#include <cstring>
#include <string>
#include <vector>

#include "support/test_presenter.h"
#include "os2/files.h"
#include "os2/find.h"
#include "os2/machine.h"
#include "os2/pathinfo.h"
#include "os2/pm/model.h"
#include "shared/state.h"
#include "wizard/directory_chooser.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"
#include "wizard_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The idle hook answers every message box the page shows with OK and keeps its text in messages_;
// other windows are left alone.
class ChooserTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    SetPresenter(&presenter_);
    WinCreateMsgQueue(WinInitialize(0), 0);
    presenter_.idle = [this](HWND active) {
      WindowInfo info = Info(active);
      if (!info.isMessageBox) return false;
      messages_.push_back(Info(WinWindowFromID(active, kMessageBoxTextId)).text);
      return ClickControl(WinWindowFromID(active, MBID_OK));
    };
  }
  // WizardPage is set to Destination before dialog 337 is loaded, and page_ is what the helpers
  // below look into.
  HWND Open() {
    WizardPage = PageId::Destination;
    page_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, 337, nullptr);
    return page_;
  }
  Names Listed() { return Info(WinWindowFromID(page_, kDirectoryList)).items; }
  std::string Field() { return ControlText(page_, kDestinationField); }
  // "drive N" selects entry N of the drive list, and any other action opens the directory record
  // of that name. A failed ASSERT returns from Act only.
  void Act(const std::string& action) {
    if (action.rfind("drive ", 0) == 0) {
      ASSERT_TRUE(SelectItem(WinWindowFromID(page_, kDriveList), std::stoi(action.substr(6))));
    } else {
      ASSERT_TRUE(OpenRecord(WinWindowFromID(page_, kDirectoryList), action.c_str())) << action;
    }
  }
  // Changes one drive's free space on a copy of the current machine and puts that copy in use.
  void FreeSpace(char drive, uint64_t mb) {
    Machine m = CurrentMachine();
    m.freeSpaceMb[drive] = mb;
    UseMachine(m);
  }

  CallbackPresenter presenter_;
  std::vector<std::string> messages_;
  HWND page_ = 0;
};

TEST_F(ChooserTest, DrivesWithRoomAndTheBootDriveFirstChosen) {
  Open();
  WindowInfo drives = Info(WinWindowFromID(page_, kDriveList));
  EXPECT_EQ(drives.items, (Names{"Drive C: 200 megabytes free.", "Drive D: 100 megabytes free."}));
  EXPECT_EQ(drives.selection, 0);
  // DriveTable lines up with the list: entry 0, drive C, holds 3, and entry 1, drive D, holds 4.
  EXPECT_EQ(DriveTable[0], 3u);
  EXPECT_EQ(DriveTable[1], 4u);
  EXPECT_EQ(Listed(), (Names{"APPS", "Desktop", "OS2"}));
  EXPECT_EQ(Field(), "C:\\ZOVA");
  WindowInfo list = Info(WinWindowFromID(page_, kDirectoryList));
  EXPECT_EQ(list.columns, 2u);
  EXPECT_EQ(list.containerView, CV_DETAIL | CV_MINI);
  WinDestroyWindow(page_);

  // 15 MB is enough, 14 is not; without the boot drive the first entry is chosen.
  FreeSpace('C', 14);
  // Now C is dropped and E is offered. With no boot drive in the list, the first entry, D, is
  // chosen and browsing starts at its root.
  FreeSpace('E', 15);
  Open();
  drives = Info(WinWindowFromID(page_, kDriveList));
  EXPECT_EQ(drives.items, (Names{"Drive D: 100 megabytes free.", "Drive E: 15 megabytes free."}));
  EXPECT_EQ(drives.selection, 0);
  EXPECT_STREQ(BrowsePath, "D:\\");
  EXPECT_EQ(Listed(), (Names{"APPS"}));
}

TEST_F(ChooserTest, WalkingTheTree) {
  // Neither the hidden SECRET directory nor notes.txt appears later: APPS lists only ".." and
  // TOOLS.
  DosCreateDir("C:\\APPS\\SECRET");
  FILESTATUS3 info{};
  DosQueryPathInfo("C:\\APPS\\SECRET", FIL_STANDARD, &info, sizeof info);
  info.attrFile = FILE_HIDDEN;
  ASSERT_EQ(DosSetPathInfo("C:\\APPS\\SECRET", FIL_STANDARD, &info, sizeof info, 0), NO_ERROR);
  Write("C:\\APPS\\notes.txt", "a file, not a directory");
  Open();
  struct Step {
    const char* action;
    const char* path;  // BrowsePath and field afterwards
    Names listed;
    bool error;
  } steps[] = {
      {"APPS", "C:\\APPS", {"..", "TOOLS"}, false},
      {"TOOLS", "C:\\APPS\\TOOLS", {".."}, false},
      {"..", "C:\\APPS", {"..", "TOOLS"}, false},
      {"TOOLS", "C:\\APPS\\TOOLS", {".."}, false},
      {"drive 1", "D:\\APPS\\TOOLS", {}, true},
      {"drive 0", "C:\\APPS\\TOOLS", {".."}, false},
      {"..", "C:\\APPS", {"..", "TOOLS"}, false},
      {"..", "C:\\", {"APPS", "Desktop", "OS2"}, false},
      {"drive 1", "D:\\", {"APPS"}, false},
  };
  // Switching drives keeps the directory part. From C:\APPS\TOOLS, drive 1 asks for D:\APPS\TOOLS,
  // which cannot be listed, so the list is empty and the error box shows. Drive 0 then brings back
  // the C listing.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    messages_.clear();
    Act(s.action);
    EXPECT_STREQ(BrowsePath, s.path);
    EXPECT_EQ(Field(), s.path);
    EXPECT_EQ(Listed(), s.listed);
    EXPECT_EQ(messages_, s.error ? Names{"Error populating directory"} : Names{});
  }
  EXPECT_EQ(OpenFindCount(), 0) << "every search is closed";

  // Typing changes neither the path nor the list; an "enter" on no record
  // changes nothing.
  TypeText(WinWindowFromID(page_, kDestinationField), "E:\\ELSEWHERE");
  // An enter notification that carries no record.
  NOTIFYRECORDENTER nothing{WinWindowFromID(page_, kDirectoryList), 0, nullptr};
  WinSendMsg(page_, WM_CONTROL, MPFROM2SHORT(kDirectoryList, CN_ENTER), MPFROMP(&nothing));
  EXPECT_STREQ(BrowsePath, "D:\\");
  EXPECT_EQ(Field(), "E:\\ELSEWHERE");
  EXPECT_EQ(Listed(), (Names{"APPS"}));

  // Coming back shows the last directory, on the drive the page selects.
  Act("APPS");
  WinDestroyWindow(page_);
  Open();
  EXPECT_STREQ(BrowsePath, "C:\\APPS");
  EXPECT_EQ(Listed(), (Names{"..", "TOOLS"}));
}

TEST_F(ChooserTest, EmptyRootAndOverlongPath) {
  FreeSpace('E', 50);
  Open();
  // E has 50 MB, so it is the third drive. Its empty root lists nothing and shows the error box.
  Act("drive 2");
  EXPECT_STREQ(BrowsePath, "E:\\");
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(messages_, Names{"Error populating directory"});

  // A name that would not fit the 399 characters is not entered.
  std::string deep = "C:\\" + std::string(390, 'A');
  // "C:\" plus 390 characters is 393; adding "\LONGNAME12" would make 404, so BrowsePath stays as
  // it was.
  std::strcpy(BrowsePath, deep.c_str());
  DirectoryEntry entry{};
  char name[] = "LONGNAME12";
  entry.name = name;
  entry.core.pszName = name;
  OpenDirectoryEntry(page_, &entry.core);
  EXPECT_EQ(BrowsePath, deep);
}

// The folder comes from the log's last complete <FileInst> line ending in vxoption.exe. C:\ZOVA is
// the fallback when there is no such line, when the line lacks the comma or the angle brackets, or
// when the folder is too long.
TEST_F(ChooserTest, PreviousInstallDirectoryFromTheLog) {
  struct Case {
    const char* why;
    const char* log;  // nullptr: no log
    const char* expected;
  } cases[] = {
      {"no log", nullptr, "C:\\ZOVA"},
      {"no vxoption.exe", "[P]\r\n<FileInst>,D:\\X\\other.exe\r\n", "C:\\ZOVA"},
      {"one install", "[P]\r\n<FileInst>,D:\\APPS\\ZOVA\\vxoption.exe\r\n<End>\r\n", "D:\\APPS\\ZOVA"},
      {"the later of two",
       "<FileInst>,D:\\OLD\\vxoption.exe\r\n<End>\r\n<FileInst>,E:\\NEW\\vxoption.exe\r\n",
       "E:\\NEW"},
      {"an unterminated last line is not taken",
       "<FileInst>,D:\\OLD\\vxoption.exe\r\n<FileInst>,E:\\NEW\\vxoption.exe", "D:\\OLD"},
      {"the program object names it in a list",
       "<FileInst>,D:\\ZOVA\\vxoption.exe\r\n"
       "<WPSProgramAdd>,Options,D:\\ZOVA\\vxoption.exe,,<KELVARO_DESKTOP>,<ID>,STARTUPDIR=D:\\Z;\r\n",
       "D:\\ZOVA"},
      {"no comma", "<FileInst>D:\\ZOVA\\vxoption.exe\r\n", "C:\\ZOVA"},
      {"not a record", "FileInst,D:\\ZOVA\\vxoption.exe\r\n", "C:\\ZOVA"},
      {"a folder too long for the field",
       nullptr, "C:\\ZOVA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string logPath = "C:\\OS2\\INSTALL\\QXINST.LOG";
    if (c.log) {
      Write(logPath, c.log);
    } else if (std::string(c.why).rfind("a folder", 0) == 0) {
      Write(logPath, "<FileInst>,D:\\" + std::string(500, 'Z') + "\\vxoption.exe\r\n");
    } else {
      // With no log the file is removed, so earlier cases leave nothing behind.
      DosDelete(logPath.c_str());
    }
    EXPECT_STREQ(PreviousInstallDirectory(), c.expected);
  }
}

}  // namespace
