/*
 * Drives the wizard from the welcome page to completion with a scripted operator and a fake update
 * server that reports a newer version. It then checks that the transcript shows each page in
 * order. A second test ends the run on the licence page, by an exit click or by closing, and
 * checks that nothing was logged. It then loads the welcome page directly to check its icon, title
 * and width.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "os2/files.h"
#include "os2/pm/model.h"
#include "payload/install_script.h"
#include "shared/state.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"
#include "wizard_fixture.h"

namespace {
// The update server: offers a newer version; the new installer itself
// cannot be fetched.
int FakeFtpGet(const char*, const char*, const char*, const char*, const char* local,
               const char* remote, const char*, int) {
  // Only the INI path succeeds. Its text includes a location line that the run later fails to
  // fetch.
  if (std::strcmp(remote, "/update/doroz2.ini") != 0) return 1;
  std::FILE* f = Os2Fopen(local, "wb");
  if (!f) return 1;
  std::fputs("version=7.2.0\r\ndate=2024-06-01\r\nlocation1=ftp://h.example/zova.exe\r\n", f);
  std::fclose(f);
  return 0;
}

using WalkTest = WizardTest;

TEST_F(WalkTest, OperatorWalksEveryPageToFinish) {
  FtpAvailable = 1;
  FtpGetEntry = FakeFtpGet;
  WizardRun run = RunWizard(
      "dialog 330: click 371\ndialog 331: check 361; click 371\ndialog 332: click 371\n"
      "dialog 332: wait\ndialog 334: click 371\ndialog 335: click 371\n"
      "dialog 336: click 363; click 371\ndialog 337: click 371\ndialog 338: click 371\n"
      "dialog 339: click 371\ndialog 340: wait\ndialog 341: click 371\nmessage *: ok\n");
  EXPECT_EQ(run.result, 1u);
  size_t at = 0;
  // Each line is searched from where the previous one was found, so the lines must appear in this
  // order. Pages 335 to 340 are matched by id prefix only.
  for (const char* line :
       {"dialog 330 \"Installing Kelvaro ZOVA Graphics\": Welcome to Kelvaro ZOVA Graphics",
        "dialog 331 \"Installing Kelvaro ZOVA Graphics\": Software Licence Agreement",
        "dialog 332 \"Installing Kelvaro ZOVA Graphics\": Check for Internet Updates?",
        "dialog 332 \"Installing Kelvaro ZOVA Graphics\": Getting Information from Kelvaro",
        "dialog 334 \"Installing Kelvaro ZOVA Graphics\": Newer version available", "dialog 335 ",
        "dialog 336 ", "dialog 337 ", "dialog 338 ", "dialog 339 ", "dialog 340 ",
        "dialog 341 \"Installing Kelvaro ZOVA Graphics\": Kelvaro ZOVA Graphics Installation Completed"}) {
    size_t found = run.transcript.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << run.transcript;
    at = found;
  }
}

TEST_F(WalkTest, ExitOrCloseEndsTheWizard) {
  for (const char* script : {"dialog 330: click 371\ndialog 331: click 258\nmessage *: ok\n",
                             "dialog 330: click 371\ndialog 331: close\nmessage *: ok\n"}) {
    WizardPage = PageId::Welcome;
    WizardRun run = RunWizard(script);
    EXPECT_EQ(run.result, 1u);
    // Both ways of leaving still end with result 1, with WizardPage left on the licence page and
    // page 332 never shown.
    EXPECT_EQ(WizardPage, PageId::Licence);
    EXPECT_EQ(run.transcript.find("dialog 332"), std::string::npos);
    EXPECT_FALSE(Exists("C:\\OS2\\INSTALL\\QXINST.LOG")) << "no log before the run";
  }
  // The page is set up: laid out, titled, with the window icon (a supported
  // adapter: no message to answer).
  UsePci("00:02.0 1002:4754 03.00 0003\n");
  WizardPage = PageId::Welcome;
  HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, 330, nullptr);
  WindowInfo info;
  QueryWindowInfo(page, &info);
  EXPECT_EQ(info.icon, kWindowIcon);
  EXPECT_EQ(info.text, "Installing Kelvaro ZOVA Graphics");
  // The expected width includes InstallScript.PictureWidth, which is 100 from SetUp.
  EXPECT_EQ(info.cx, 295 + 100 + 40);
  EXPECT_EQ(CurrentPageWindow, page);
}
}  // namespace
