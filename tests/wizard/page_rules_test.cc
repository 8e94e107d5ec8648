// Page rules driven through the page procedure: what "Next >>" and
// "<< Back" choose and store, page by page.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "support/test_presenter.h"
#include "engine/install_run.h"
#include "os2/machine.h"
#include "os2/pm/model.h"
#include "payload/install_script.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "update/update.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"
#include "wizard_fixture.h"

namespace {

// The idle hook dismisses a still-open page with this code, so a Press result of 99 means the
// button did not end the page.
constexpr ULONG kStayed = 99;

class PageRuleTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // Installs the callback presenter and a message queue for the test thread before any page is
    // loaded.
    SetPresenter(&presenter_);
    WinCreateMsgQueue(WinInitialize(0), 0);
    // Message boxes are acknowledged and recorded; a page still open when
    // its thread idles did not end.
    presenter_.idle = [this](HWND active) {
      WindowInfo info = Info(active);
      if (info.isMessageBox) {
        std::lock_guard<std::mutex> hold(lock_);
        messages_.push_back(Info(WinWindowFromID(active, kMessageBoxTextId)).text);
        return ClickControl(WinWindowFromID(active, MBID_OK)) ||
               ClickControl(WinWindowFromID(active, MBID_YES));
      }
      if (info.isDialog) return WinDismissDlg(active, kStayed) != 0;
      return false;
    };
  }
  // Replaces only the module list on a copy of the current machine. A list holding QRXPMI.DLL is
  // how these tests model a loaded driver.
  void LoadedModules(std::vector<std::string> modules) {
    Machine m = CurrentMachine();
    m.loadedModules = std::move(modules);
    UseMachine(m);
  }
  // WizardPage names the page being opened. Back and Next replace it with the page they choose,
  // which the tests read through PageNumber.
  HWND Open(int page) {
    WizardPage = static_cast<PageId>(page);
    return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, kFirstPageDialog + page,
                      nullptr);
  }
  // Presses a button and returns how the page ended.
  ULONG Press(HWND page, ULONG id) {
    // The command is sent synchronously as a push-button click. WinProcessDlg then runs the modal
    // loop and returns 0 when the click dismissed the page, or kStayed when the idle hook had to.
    WinSendMsg(page, WM_COMMAND, static_cast<MPARAM>(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    ULONG result = WinProcessDlg(page);
    WinDestroyWindow(page);
    return result;
  }
  void Check(HWND page, ULONG id) {
    // Checks id and clears the other choices, as a radio group would. kAgreeBox is a lone
    // checkbox, so checking it leaves the choices alone.
    WinSendMsg(WinWindowFromID(page, id), BM_SETCHECK, MPFROM2SHORT(1, 0), 0);
    for (ULONG other : {kChoice1, kChoice2, kChoice3, kChoice4})
      if (other != id && id != kAgreeBox)
        WinSendMsg(WinWindowFromID(page, other), BM_SETCHECK, 0, 0);
  }

  CallbackPresenter presenter_;
  // lock_ guards messages_, which the idle hook appends to.
  std::mutex lock_;
  std::vector<std::string> messages_;
};

TEST_F(PageRuleTest, BackChoosesByTheStoredChoices) {
  // Each row sets the stored flags, opens the page, presses Back and expects the target. Page 6
  // returns to 1 without FTP, to 2 when updates were not checked or none was offered, and
  // otherwise to 5. Page 9 returns to 6 after an express choice, to 7 when the driver module is
  // loaded, and otherwise to 8.
  struct Case {
    int page;
    int ftp, check, noUpdate, express;
    bool driverLoaded;
    int target;
  } cases[] = {
      {1, 0, 1, 0, 1, false, 0}, {2, 1, 1, 0, 1, false, 1}, {4, 1, 1, 0, 1, false, 2},
      {5, 1, 1, 0, 1, false, 4}, {6, 0, 1, 0, 1, false, 1}, {6, 1, 0, 0, 1, false, 2},
      {6, 1, 1, 1, 1, false, 2}, {6, 1, 1, 0, 1, false, 5}, {7, 0, 1, 0, 0, false, 6},
      {8, 0, 1, 0, 0, false, 7}, {9, 0, 1, 0, 1, true, 6},  {9, 0, 1, 0, 0, true, 7},
      {9, 0, 1, 0, 0, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " -> " << c.target);
    FtpAvailable = c.ftp;
    CheckForUpdates = c.check;
    NoUpdateOffered = c.noUpdate;
    ExpressInstall = c.express;
    LoadedModules(c.driverLoaded ? std::vector<std::string>{"QRXPMI.DLL"} : std::vector<std::string>{});
    const int before = ActivateDriver;
    HWND page = Open(c.page);
    EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(page, kBackButton)));
    EXPECT_EQ(Press(page, kBackButton), 0u);
    EXPECT_EQ(PageNumber(WizardPage), c.target);
    EXPECT_EQ(ActivateDriver, before) << "Back stores nothing";
  }
  // No way back from the first page, the run's page or the last page.
  for (int p : {0, 11}) {
    HWND page = Open(p);
    EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(page, kBackButton)));
    EXPECT_EQ(Press(page, kBackButton), kStayed);
    EXPECT_EQ(PageNumber(WizardPage), p);
  }
}

TEST_F(PageRuleTest, NextStoresTheChoiceAndChoosesThePage) {
  // Rows run in order and share the globals, so the flags left at the end come from the last row
  // that set each one.
  struct Case {
    const char* why;
    int page;
    int ftp;
    ULONG check;            // control checked before Next (0: none touched)
    const char* destination;
    bool driverLoaded;
    int target;             // -1: stays
    const char* userPath;   // expected %USERPATH% (nullptr: not checked)
  } cases[] = {
      {"welcome", 0, 0, 0, nullptr, false, 1, nullptr},
      {"licence refused", 1, 0, 0, nullptr, false, -1, nullptr},
      {"licence accepted, no FTP", 1, 0, kAgreeBox, nullptr, false, 6, nullptr},
      {"licence accepted, FTP", 1, 1, kAgreeBox, nullptr, false, 2, nullptr},
      {"no update check", 2, 1, kChoice2, nullptr, false, 6, nullptr},
      {"keep the current version", 4, 1, kChoice2, nullptr, false, 6, nullptr},
      {"get the new version", 4, 1, kChoice1, nullptr, false, 5, nullptr},
      {"express", 6, 0, kChoice1, nullptr, false, 9, "C:\\ZOVA"},
      {"custom", 6, 0, kChoice2, nullptr, false, 7, nullptr},
      {"destination D:\\", 7, 0, 0, "D:\\", false, 8, "D:"},
      {"one backslash removed", 7, 0, 0, "D:\\ZOVA\\\\", false, 8, "D:\\ZOVA\\"},
      {"driver loaded skips the options", 7, 0, 0, "D:\\APPS", true, 9, "D:\\APPS"},
      {"empty destination taken as it is", 7, 0, 0, "", false, 8, ""},
      {"driver left alone", 8, 0, kChoice2, nullptr, false, 9, nullptr},
      {"ready", 9, 0, 0, nullptr, false, 10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FtpAvailable = c.ftp;
    // ActivateDriver starts at 1 only for page 8, so the row that leaves the driver alone shows
    // that Next clears it.
    ActivateDriver = c.page == 8 ? 1 : 0;
    // %USERPATH% is reset to a marker so each row shows whether Next wrote it.
    SetVariable("%USERPATH%", "unset");
    LoadedModules(c.driverLoaded ? std::vector<std::string>{"QRXPMI.DLL"} : std::vector<std::string>{});
    HWND page = Open(c.page);
    // A zero check leaves the page's defaults in place; the destination rows type into the field
    // instead.
    if (c.check) Check(page, c.check);
    if (c.destination) TypeText(WinWindowFromID(page, kDestinationField), c.destination);
    const ULONG result = Press(page, kNextButton);
    // A negative target means Next must not end the page: the idle hook's kStayed comes back and
    // WizardPage is unchanged.
    if (c.target < 0) {
      EXPECT_EQ(result, kStayed);
      EXPECT_EQ(PageNumber(WizardPage), c.page);
    } else {
      EXPECT_EQ(result, 0u);
      EXPECT_EQ(PageNumber(WizardPage), c.target);
    }
    // ActivateDriver is checked only on page 8, or when the driver module is present; there Next
    // sets it to 1 even though the options page is skipped.
    if (c.page == 8 || c.driverLoaded) {
      EXPECT_EQ(ActivateDriver, c.driverLoaded ? 1 : 0);
    }
    if (c.userPath) {
      EXPECT_STREQ(VariableValue("%USERPATH%"), c.userPath);
    }
  }
  EXPECT_EQ(KeepCurrentVersion, 0);  // the last page-4 case chose the new version
  // Likewise, the custom row ran after the express row, page 2 declined the check, and the
  // accepted licence stays accepted.
  EXPECT_EQ(ExpressInstall, 0);
  EXPECT_EQ(CheckForUpdates, 0);
  EXPECT_EQ(AgreementAccepted, 1);
}

TEST_F(PageRuleTest, LicenceGateAndItsText) {
  // The text comes from the fixture's licence file, which is gone from C: once loaded. Next with
  // the box clear keeps the page and shows exactly one message.
  HWND page = Open(1);
  EXPECT_EQ(Info(WinWindowFromID(page, kLicenceText)).text, licence_);
  EXPECT_FALSE(Exists("C:\\license.txt")) << "the fetched file is deleted after loading";
  EXPECT_EQ(Info(WinWindowFromID(page, kAgreeBox)).checked, 0);
  EXPECT_EQ(Press(page, kNextButton), kStayed);
  EXPECT_EQ(AgreementAccepted, 0);
  // The box says what to do instead of showing nothing.
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "Please read the licence agreement and check \"I have read and agree to the "
                           "terms of this license agreement.\" to continue the installation."});
  // Accepted once, the box comes back checked.
  page = Open(1);
  Check(page, kAgreeBox);
  EXPECT_EQ(Press(page, kNextButton), 0u);
  // AgreementAccepted, kept from the previous step, brings the box back checked.
  page = Open(1);
  EXPECT_EQ(Info(WinWindowFromID(page, kAgreeBox)).checked, 1);
  WinDestroyWindow(page);

  // A licence missing from the package leaves the text empty; the page works.
  MakePayload(false);
  // Next still ends the page, because the stored acceptance checks the box again.
  page = Open(1);
  EXPECT_EQ(Info(WinWindowFromID(page, kLicenceText)).text, "");
  EXPECT_EQ(Press(page, kNextButton), 0u);
}

TEST_F(PageRuleTest, WelcomeChecksTheAdapterEveryTime) {
  // Each bus listing, or "none", yields an AdapterStatus. The supported row gives 0 with no
  // message; the others give negative codes, each with its own message.
  struct Case {
    const char* bus;
    int status;
    const char* message;  // start of the text shown, "" for none
  } cases[] = {
      {"none", -3, "No PCI display device has been detected in your system."},
      {"00:02.0 1002:4754 03.00 0003\n", 0, ""},
      {"00:02.0 5333:8811 03.00 0003\n", -1, "Unsupported PCI display device detected. Kelvaro"},
      {"00:02.0 10de:0020 03.00 0003\n", -2, "Unsupported PCI display device detected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bus);
    UsePci(c.bus);
    // The page is opened twice per listing, with the message log and the package selection reset,
    // to show that the check and its effects repeat on every showing.
    for (int showing = 0; showing < 2; ++showing) {
      messages_.clear();
      Packages[1].PackageSelected = 0;
      HWND page = Open(0);
      EXPECT_EQ(AdapterStatus, c.status);
      // In every row, opening the welcome page selects package 1 again.
      EXPECT_EQ(Packages[1].PackageSelected, 1);
      EXPECT_EQ(ControlText(page, kHeading), "Welcome to Kelvaro ZOVA Graphics ");
      // No driver.tab is left on C: after detection.
      EXPECT_FALSE(Exists("C:\\driver.tab"));
      if (*c.message) {
        ASSERT_EQ(messages_.size(), 1u);
        // rfind from position 0 only matches at the start, so this is a prefix test. The message
        // must also have every %...% variable expanded.
        EXPECT_EQ(messages_[0].rfind(c.message, 0), 0u) << messages_[0];
        EXPECT_EQ(messages_[0].find('%'), std::string::npos) << "expanded";
      } else {
        EXPECT_TRUE(messages_.empty());
      }
      WinDestroyWindow(page);
    }
  }
}

TEST_F(PageRuleTest, SetUpShowsTheStoredChoices) {
  // These are the stored choices each page must show when opened: no update check, keep the
  // current version, custom install, driver off, and download site index 2.
  FtpAvailable = 1;
  CheckForUpdates = 0;
  KeepCurrentVersion = 1;
  ExpressInstall = 0;
  ActivateDriver = 0;
  DownloadSite = 2;
  SetVariable("%WEB_LOCATION3%", "ftp://mirror.example/zova.exe");
  SetVariable("%WEB_VER%", "7.2.0");
  SetVariable("%WEB_DATE%", "2024-06-01");
  struct Case {
    int page;
    ULONG checked, unchecked;
  } cases[] = {{2, kChoice2, kChoice1}, {4, kChoice2, kChoice1}, {5, kChoice3, kChoice1},
               {6, kChoice2, kChoice1}, {8, kChoice2, kChoice1}};
  for (const Case& c : cases) {
    HWND page = Open(c.page);
    EXPECT_EQ(Info(WinWindowFromID(page, c.checked)).checked, 1) << c.page;
    EXPECT_EQ(Info(WinWindowFromID(page, c.unchecked)).checked, 0) << c.page;
    // Every page carries the same frame title and icon.
    EXPECT_EQ(Info(page).text, "Installing Kelvaro ZOVA Graphics");
    EXPECT_EQ(Info(page).icon, kWindowIcon);
    if (c.page == 4) {
      // Page 4 builds its texts from %WEB_VER% and %WEB_DATE%.
      EXPECT_NE(ControlText(page, kText1).find("Kelvaro ZOVA Graphics 7.2.0 was released on 2024-06-01."),
                std::string::npos);
      EXPECT_EQ(ControlText(page, kText2),
                "If you would like to get version 7.2.0, click \"Select download site and install "
                "new version\" then \"Next >>\"");
    }
    if (c.page == 5) {
      // DownloadSite 2 checks the third choice on page 5, whose label is %WEB_LOCATION3%.
      EXPECT_EQ(ControlText(page, kChoice3), "ftp://mirror.example/zova.exe");
    }
    WinDestroyWindow(page);
  }
  // The last page: nothing checked, Back and Exit off, Finish on.
  HWND page = Open(11);
  EXPECT_EQ(Info(WinWindowFromID(page, kChoice1)).checked, 0);
  EXPECT_EQ(Info(WinWindowFromID(page, kDriveList)).checked, 0);
  EXPECT_FALSE(WinIsWindowEnabled(WinWindowFromID(page, kExitButton)));
  EXPECT_TRUE(WinIsWindowEnabled(WinWindowFromID(page, kNextButton)));
  WinDestroyWindow(page);
}

}  // namespace
