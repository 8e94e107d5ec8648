/*
 * Drives dialogs and message boxes through a HeadlessPresenter that plays the user from an
 * operator script and prints what it does to a file. Run parses a script, registers the 910
 * template, installs the presenter, opens the dialog once per expected result and reads the
 * printed text back. Proc records in the shared answers string what each button led to. The tests
 * compare three outputs: the dialog results, answers, and the lines the presenter printed or
 * reported through onUnanswered.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/headless.h"
#include "support/test_presenter.h"

namespace {
constexpr ULONG kDialog = 910;
const ControlTemplate kControls[] = {
    {WC_STATIC, "Pick one", 11, 5, 100, 100, 10, WS_VISIBLE | SS_TEXT, "", 0},
    {WC_STATIC, "lower text", 12, 5, 60, 100, 10, WS_VISIBLE | SS_TEXT, "", 0},
    {WC_BUTTON, "Next", 10, 5, 5, 40, 12, WS_VISIBLE | BS_PUSHBUTTON, "", 0},
    {WC_BUTTON, "Agree", 13, 5, 20, 80, 10, WS_VISIBLE | BS_AUTOCHECKBOX, "", 0},
    {WC_BUTTON, "Ask", 14, 50, 5, 40, 12, WS_VISIBLE | BS_PUSHBUTTON, "", 0},
    {WC_BUTTON, "Off", 15, 95, 5, 40, 12, WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, "", 0},
    {WC_ENTRYFIELD, "", 16, 5, 40, 80, 8, WS_VISIBLE, "", 0},
    {WC_SLIDER, "", 17, 5, 80, 188, 9, WS_VISIBLE, "", 0},
};
// The presenter prints the title "Setup" in quotes after the dialog id. The expected lines name
// the dialog by the static "Pick one", never by "lower text".
const DialogTemplate kTemplate{kDialog, "Setup", 0, 0, 200, 120, 0, FCF_TITLEBAR, "",
                               kControls, std::size(kControls)};

std::string answers;  // what the dialog procedure saw, in order

// Only WM_COMMAND is handled here. Next (10) records the checkbox state and the entry text, then
// ends the dialog with 0. Ask (14) shows a yes/no box and leaves the dialog open. DID_CANCEL ends
// it with 2, and any other command returns 0 with the dialog still open.
MRESULT Proc(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_COMMAND) return WinDefDlgProc(w, msg, mp1, mp2);
  switch (SHORT1FROMMP(mp1)) {
    case 10: {
      char text[64];
      WinQueryDlgItemText(w, 16, sizeof text, text);
      answers += "next(" + std::to_string(WinSendMsg(WinWindowFromID(w, 13), BM_QUERYCHECK, 0, 0)) +
                 "," + text + ")";
      WinDismissDlg(w, 0);
      break;
    }
    case 14: {
      // The box text begins "Do you wish", so in the first test the rule answers no and answers
      // gains "box(7)".
      ULONG r = WinMessageBox(HWND_DESKTOP, w, "Do you wish to delete the files?", "Setup", 0, MB_YESNO);
      answers += "box(" + std::to_string(r) + ")";
      break;
    }
    case DID_CANCEL: answers += "closed"; WinDismissDlg(w, 2); break;
  }
  return 0;
}

class HeadlessTest : public WindowTest {
 protected:
  void Run(const char* script, std::vector<ULONG> expected) {
    // answers is file-scope, so it is emptied on each call, including every case of the loop
    // further down.
    answers.clear();
    RegisterDialogTemplate(&kTemplate);
    OperatorScript s;
    std::string error;
    // A failed ASSERT returns from Run only, so on a parse error no dialog opens and the failure
    // carries the parser's message.
    ASSERT_TRUE(ParseOperatorScript(script, &s, &error)) << error;
    out = std::tmpfile();
    HeadlessPresenter p(s, out);
    p.onUnanswered = [&](const std::string& line) { unanswered.push_back(line); };
    // p is local to Run, so the presenter is unset again before Run returns.
    SetPresenter(&p);
    for (ULONG want : expected)
      EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialog, nullptr), want);
    SetPresenter(nullptr);
    // The presenter's writes left the position at the end, so it is rewound before at most 4096
    // bytes are read back.
    std::rewind(out);
    char buffer[4096];
    size_t n = std::fread(buffer, 1, sizeof buffer, out);
    printed.assign(buffer, n);
    std::fclose(out);
  }
  std::FILE* out = nullptr;
  std::string printed;
  std::vector<std::string> unanswered;
};

TEST_F(HeadlessTest, OperatorPlaysTheUserAndThePresenterPrintsIt) {
  // Rules for 910 are used in order. The first opening runs rule 1, where Ask is answered no, then
  // rule 2 clicks Next for result 0 without printing a new header. The second opening runs rule 3
  // and closes for 2. The third has no rule left, so the last one repeats and closes again.
  Run("dialog 910: check 13; text 16 C:\\ZOVA; click 14\n"
      "message \"Do you wish*\": no\n"
      "dialog 910: click 10\n"
      "dialog 910: close\n",
      {0, 2, 2});
  EXPECT_TRUE(unanswered.empty());
  EXPECT_EQ(answers, "box(7)next(1,C:\\ZOVA)closedclosed");
  EXPECT_EQ(printed,
            "dialog 910 \"Setup\": Pick one\n"
            "> check 13\n> text 16 C:\\ZOVA\n> click 14\n"
            "message \"Setup\": Do you wish to delete the files?\n"
            "> No\n> click 10\n"
            "dialog 910 \"Setup\": Pick one\n> close\n"
            "dialog 910 \"Setup\": Pick one\n> close\n");
}

// Each script opens the dialog once and must produce exactly one reported line. The last two cases
// still return 0 because click 10 runs after the unanswered box. "check 13" alone leaves the
// dialog open with no rule after it, and click 16 targets the entry field.
TEST_F(HeadlessTest, NobodyAnswersEndsWithALineNamingIt) {
  struct Case {
    const char* script;
    ULONG result;
    const char* line;
  } cases[] = {
      {"dialog 1: click 1", DID_ERROR, "no operator rule answers dialog 910 \"Pick one\""},
      {"dialog 910: check 13", DID_ERROR, "no operator rule left for dialog 910 \"Pick one\""},
      {"dialog 910: click 15", DID_ERROR,
       "operator line 1: click 15 on dialog 910 \"Pick one\": the control is disabled"},
      {"dialog 910: click 99", DID_ERROR,
       "operator line 1: click 99 on dialog 910 \"Pick one\": no such control"},
      {"dialog 910: click 16", DID_ERROR,
       "operator line 1: click 16 on dialog 910 \"Pick one\": the control does not take this action"},
      {"dialog 910: click 14; click 10\nmessage *: ok", 0,
       "message box \"Do you wish to delete the files?\" has no button for the answer of operator line 2"},
      {"dialog 910: click 14; click 10\nmessage \"Other*\": yes", 0,
       "no operator rule answers message box \"Do you wish to delete the files?\""},
  };
  for (const Case& c : cases) {
    unanswered.clear();
    Run(c.script, {c.result});
    // Stops at the first case that reports anything other than one line, naming its script.
    ASSERT_EQ(unanswered.size(), 1u) << c.script;
    EXPECT_EQ(unanswered[0], c.line);
  }
}

// With an empty script and acknowledgeLoneOk set, an OK-only box gets MBID_OK with no report. A
// yes/no box is reported as unanswered.
TEST_F(HeadlessTest, WithoutAnyScriptOnlyALoneOkIsAcknowledged) {
  out = std::tmpfile();
  HeadlessPresenter p(OperatorScript{}, out);
  p.acknowledgeLoneOk = true;
  p.onUnanswered = [&](const std::string& line) { unanswered.push_back(line); };
  SetPresenter(&p);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Disk full", "Setup", 0, MB_OK | MB_INFORMATION),
            MBID_OK);
  EXPECT_TRUE(unanswered.empty());
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete the files?", "Setup", 0, MB_YESNO);
  SetPresenter(nullptr);
  std::fclose(out);
  ASSERT_EQ(unanswered.size(), 1u);
  EXPECT_EQ(unanswered[0], "no operator rule answers message box \"Delete the files?\"");
}

// Setting the arm before the dialog is shown prints nothing. Afterwards each change prints one
// 40-column bar with a percentage, so the repeated -1 adds no line, 135 fills half the bar and 271
// all of it.
TEST_F(HeadlessTest, ProgressBarOneLinePerChangeWhenNotATerminal) {
  answers.clear();
  RegisterDialogTemplate(&kTemplate);
  out = std::tmpfile();
  HeadlessPresenter p(OperatorScript{}, out);
  SetPresenter(&p);
  // WinLoadDlg returns at once without a modal loop, so the test moves the slider itself.
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, 0, kDialog, nullptr);
  HWND slider = WinWindowFromID(dialog, 17);
  const MPARAM how = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE);
  WinSendMsg(slider, SLM_SETSLIDERINFO, how, 5);  // not shown yet: nothing printed
  WinShowWindow(dialog, TRUE);
  for (LONG arm : {-1, -1, 135, 271}) WinSendMsg(slider, SLM_SETSLIDERINFO, how, arm);
  SetPresenter(nullptr);
  std::rewind(out);
  char buffer[1024];
  printed.assign(buffer, std::fread(buffer, 1, sizeof buffer, out));
  std::fclose(out);
  EXPECT_EQ(printed,
            "[........................................] 0%\n"
            "[####################....................] 50%\n"
            "[########################################] 100%\n");
}
}  // namespace
