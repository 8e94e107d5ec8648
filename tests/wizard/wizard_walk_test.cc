#include <cstdio>
#include <string>

#include "../window/test_presenter.h"
#include "os2/pm/headless.h"
#include "payload/install_script.h"
#include "wizard/resources/resource_ids.h"
#include "wizard/wizard.h"

namespace {
class WalkTest : public WindowTest {
 protected:
  // Runs the wizard the way the start-up does and returns what was printed.
  std::string Walk(const char* script, ULONG* last) {
    ResetInstallScript();
    InstallScript.WindowTitle = "ZOVA Setup";
    InstallScript.FieldCount = 14;
    InstallScript.PictureWidth = 100;
    InstallScript.PictureHeight = 275;
    OperatorScript s;
    std::string error;
    EXPECT_TRUE(ParseOperatorScript(script, &s, &error)) << error;
    std::FILE* out = std::tmpfile();
    HeadlessPresenter p(s, out);
    p.onUnanswered = [](const std::string& line) { ADD_FAILURE() << line; };
    SetPresenter(&p);
    ULONG result;
    do {
      result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0,
                         kFirstPageDialog + WizardPage, nullptr);
    } while (result != 1 && result != DID_ERROR);
    SetPresenter(nullptr);
    *last = result;
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
  }
};

TEST_F(WalkTest, OperatorWalksEveryPageToFinish) {
  ULONG result;
  std::string printed = Walk(
      "dialog 330: click 371\ndialog 331: click 371\ndialog 332: click 371\n"
      "dialog 334: click 371\ndialog 335: click 371\ndialog 336: click 371\n"
      "dialog 337: click 371\ndialog 338: click 371\ndialog 339: click 371\n"
      "dialog 340: click 371\ndialog 341: click 371\n",
      &result);
  EXPECT_EQ(result, 1u);
  size_t at = 0;
  for (const char* line :
       {"dialog 330 \"ZOVA Setup\": Welcome to %PRODUCT% %WEB_VER%",
        "dialog 331 \"ZOVA Setup\": Software Licence Agreement",
        "dialog 332 \"ZOVA Setup\": Check for Internet Updates?", "dialog 334 ", "dialog 335 ",
        "dialog 336 ", "dialog 337 ", "dialog 338 ", "dialog 339 ", "dialog 340 ",
        "dialog 341 \"ZOVA Setup\": Kelvaro ZOVA Graphics Installation Completed"}) {
    size_t found = printed.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << printed;
    at = found;
  }
}

TEST_F(WalkTest, ExitOrCloseEndsTheWizard) {
  for (const char* script : {"dialog 330: click 371\ndialog 331: click 258\n",
                             "dialog 330: click 371\ndialog 331: close\n"}) {
    WizardPage = 0;
    ULONG result;
    std::string printed = Walk(script, &result);
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(WizardPage, 1);
    EXPECT_EQ(printed.find("dialog 332"), std::string::npos);
  }
  // The page is set up: laid out, titled, with the window icon.
  WizardPage = 0;
  HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WizardDialogProc, 0, 330, nullptr);
  EXPECT_EQ(Info(page).icon, kWindowIcon);
  EXPECT_EQ(Info(page).text, "ZOVA Setup");
  EXPECT_EQ(Info(page).cx, 295 + 100 + 40);
  EXPECT_EQ(CurrentPageWindow, page);
}
}  // namespace
