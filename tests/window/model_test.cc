/*
 * Checks the window model behind the dialogs: modal and nested dialog loops, sends between
 * threads, message boxes shown from a worker, each control class, template geometry and frame
 * windows. The procedures write into the file-scope rec, which each test resets first. The
 * fixture's presenter.idle hook is handed the active window and plays the user: it starts worker
 * threads, inspects message boxes and clicks their buttons. ControlsTest loads and shows the test
 * dialog without a modal loop, so its controls can be driven directly.
 */
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/test_presenter.h"

namespace {
constexpr ULONG kTestDialog = 900, kInnerDialog = 901;
constexpr ULONG UM_DOUBLE = WM_USER + 5, UM_CALLBACK = WM_USER + 6, UM_TICK = WM_USER + 7;

// Radio buttons 20 and 21 form one group, since 22 starts its own with WS_GROUP. Entry field 31's
// last field, 399, is the text limit the texts test expects, while 30, with 0, keeps
// kDefaultEntryLimit.
const ControlTemplate kControls[] = {
    {WC_BUTTON, "Go", 10, 5, 5, 40, 12, WS_VISIBLE | BS_PUSHBUTTON | BS_DEFAULT, "", 0},
    {WC_STATIC, "Heading", 11, 5, 60, 100, 10, WS_VISIBLE | SS_TEXT, "", 0},
    {WC_BUTTON, "Agree", 13, 5, 20, 80, 10, WS_VISIBLE | BS_AUTOCHECKBOX, "", 0},
    {WC_BUTTON, "One", 20, 5, 30, 80, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, "", 0},
    {WC_BUTTON, "Two", 21, 5, 40, 80, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, "", 0},
    {WC_BUTTON, "Other", 22, 90, 30, 80, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, "", 0},
    {WC_ENTRYFIELD, "", 30, 90, 5, 80, 8, WS_VISIBLE, "", 0},
    {WC_ENTRYFIELD, "", 31, 90, 15, 80, 8, WS_VISIBLE, "", 399},
    {WC_COMBOBOX, "", 40, 90, 40, 80, 30, WS_VISIBLE | CBS_DROPDOWNLIST, "", 0},
    {WC_MLE, "", 50, 5, 80, 100, 40, WS_VISIBLE | MLS_READONLY, "", 0},
    {WC_SLIDER, "", 60, 5, 130, 188, 9, WS_VISIBLE, "", 0},
    {WC_CONTAINER, "", 70, 110, 80, 80, 40, WS_VISIBLE, "", 0},
};
const DialogTemplate kTest{kTestDialog, "Test", 10, 10, 200, 150, 0, FCF_TITLEBAR, "",
                           kControls, std::size(kControls)};
// A count of 1 takes only the first control, the Go button with id 10.
const DialogTemplate kInner{kInnerDialog, "Inner", 20, 20, 100, 50, 0, 0, "", kControls, 1};

// Every procedure below records into this; each test starts it afresh.
struct Record {
  std::vector<std::string> events;
  std::vector<std::thread::id> handledOn;
  std::vector<USHORT> notifications;
  HWND dialog = 0, inner = 0;
  bool ownerDisabledDuringInner = false;
} rec;

// Answers UM_DOUBLE with twice mp1 (21 gives 42), stores each WM_CONTROL notification code, and
// ends the dialog with 42 on command 10. The pushed thread ids show which thread ran each sent
// message.
MRESULT TestProc(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: rec.dialog = w; return 0;
    case UM_DOUBLE: rec.handledOn.push_back(std::this_thread::get_id()); return mp1 * 2;
    case UM_CALLBACK:  // answer by asking the sender's own window, which is blocked in its send
      rec.handledOn.push_back(std::this_thread::get_id());
      // mp1 is the worker's echo window, so 500 comes back from EchoProc as 1500.
      return WinSendMsg(static_cast<HWND>(mp1), UM_DOUBLE, 500, 0);
    case WM_CONTROL: rec.notifications.push_back(SHORT2FROMMP(mp1)); return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == 10) WinDismissDlg(w, 42);
      return 0;
    default: return WinDefDlgProc(w, msg, mp1, mp2);
  }
}

TEST_F(WindowTest, MissingTemplateGivesDidError) {
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestProc, 0, 4242, nullptr), DID_ERROR);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TestProc, 0, 4242, nullptr), 0u);
  EXPECT_TRUE(ChildWindows(HWND_DESKTOP).empty());
}

// The worker's object window answers with mp1 + 1000.
MRESULT EchoProc(HWND, ULONG msg, MPARAM mp1, MPARAM) {
  return msg == UM_DOUBLE ? mp1 + 1000 : 0;
}

struct WorkerResults {
  std::vector<MRESULT> doubled;
  MRESULT callback = 0;
  std::thread::id echoThread;
};

// Gives the worker its own anchor block and queue, then sends three doubles and the callback to
// the dialog, each send waiting for its reply. Finally it posts command 10 so the modal loop ends
// with 42.
void SendingWorker(void* raw) {
  auto* out = static_cast<WorkerResults*>(raw);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "ECHO", EchoProc, 0, 0);
  // The echo window belongs to this thread, which is still blocked in its send when the dialog's
  // callback reaches the window.
  HWND echo = WinCreateWindow(HWND_OBJECT, "ECHO", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
  for (MPARAM i = 1; i <= 3; ++i) out->doubled.push_back(WinSendMsg(rec.dialog, UM_DOUBLE, i, 0));
  out->callback = WinSendMsg(rec.dialog, UM_CALLBACK, static_cast<MPARAM>(echo), 0);
  WinPostMsg(rec.dialog, WM_COMMAND, 10, 0);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

TEST_F(WindowTest, CrossThreadSendRunsOnOwnerDuringModalDialog) {
  rec = {};
  RegisterDialogTemplate(&kTest);
  WorkerResults results;
  int worker = -1;
  // Starts the worker the first time the dialog is the active window; the check on worker keeps
  // later idle calls from starting another. Returning false leaves the dialog untouched.
  presenter.idle = [&](HWND active) {
    if (worker < 0 && active == rec.dialog) worker = BeginThread(SendingWorker, &results, 32768);
    return false;
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestProc, 0, kTestDialog, nullptr), 42u);
  ASSERT_GT(worker, 0);
  WaitThread(worker);
  EXPECT_EQ(results.doubled, (std::vector<MRESULT>{2, 4, 6}));
  EXPECT_EQ(results.callback, 1500);  // handled while the worker waited in its own send
  // Three doubles plus one callback went through TestProc, all on the test thread; EchoProc
  // records nothing.
  ASSERT_EQ(rec.handledOn.size(), 4u);
  for (auto id : rec.handledOn) EXPECT_EQ(id, std::this_thread::get_id());
}

MRESULT InnerProc(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      rec.inner = w;
      rec.events.push_back("inner opens");
      WinPostMsg(rec.dialog, UM_TICK, 0, 0);  // the outer page must still get its messages
      return 0;
    case WM_COMMAND:
      rec.events.push_back("inner closes");
      WinDismissDlg(w, 7);
      return 0;
    default: return WinDefDlgProc(w, msg, mp1, mp2);
  }
}

// WM_INITDLG posts command 12 to itself, so the inner dialog opens from the outer's own modal loop
// after init, not inside WM_INITDLG.
MRESULT OuterProc(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      rec.dialog = w;
      WinPostMsg(w, WM_COMMAND, 12, 0);
      return 0;
    case UM_TICK:
      rec.events.push_back("outer ticks");
      // True only if the outer page is disabled and the inner dialog is the active modal window
      // while the tick is handled.
      rec.ownerDisabledDuringInner = !WinIsWindowEnabled(w) && ActiveModalWindow() == rec.inner;
      WinPostMsg(rec.inner, WM_COMMAND, 10, 0);
      return 0;
    case WM_COMMAND: {
      // Any command reaches here; the inner result 7 plus one gives the outer result 8.
      ULONG inner = WinDlgBox(HWND_DESKTOP, w, InnerProc, 0, kInnerDialog, nullptr);
      rec.events.push_back("outer closes");
      WinDismissDlg(w, inner + 1);
      return 0;
    }
    default: return WinDefDlgProc(w, msg, mp1, mp2);
  }
}

TEST_F(WindowTest, NestedModalLoopsKeepTheOuterDialogServed) {
  rec = {};
  RegisterDialogTemplate(&kTest);
  RegisterDialogTemplate(&kInner);
  // Outer init posts 12 and the inner dialog opens, then posts a tick to the outer. The outer's
  // tick posts command 10 to the inner, which closes with 7, and the outer closes with 8.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, OuterProc, 0, kTestDialog, nullptr), 8u);
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"inner opens", "outer ticks", "inner closes", "outer closes"}));
  EXPECT_TRUE(rec.ownerDisabledDuringInner);
  EXPECT_EQ(ActiveModalWindow(), 0u);
  EXPECT_TRUE(ChildWindows(HWND_DESKTOP).empty());
}

struct BoxWorker {
  ULONG answer = 0;
  MRESULT pingDuringBox = 0;
};

// Shows a system-modal yes/no box from the worker thread. Once it is answered, the worker posts
// command 10 so the dialog closes with 42.
void BoxingWorker(void* raw) {
  auto* out = static_cast<BoxWorker*>(raw);
  HMQ hmq = WinCreateMsgQueue(WinInitialize(0), 0);
  out->answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete them?", "Caption", 0,
                              MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE);
  WinPostMsg(rec.dialog, WM_COMMAND, 10, 0);
  WinDestroyMsgQueue(hmq);
}

TEST_F(WindowTest, WorkerMessageBoxWhileTheDialogStaysResponsive) {
  rec = {};
  RegisterDialogTemplate(&kTest);
  BoxWorker out;
  int worker = -1;
  std::atomic<int> boxesSeen{0};
  // Called for both the dialog and the box. For the dialog it starts the worker once. For the box
  // it checks the caption, the text and that there is no OK button, sends the dialog a double
  // while the box is up, and clicks Yes.
  presenter.idle = [&](HWND active) {
    WindowInfo info = Info(active);
    if (active == rec.dialog) {
      if (worker < 0) worker = BeginThread(BoxingWorker, &out, 32768);
      return false;
    }
    if (!info.isMessageBox) return false;
    ++boxesSeen;
    EXPECT_EQ(info.text, "Caption");
    EXPECT_EQ(Info(WinWindowFromID(active, kMessageBoxTextId)).text, "Delete them?");
    EXPECT_EQ(WinWindowFromID(active, MBID_OK), 0u);
    // 21 doubled is 42, which shows the dialog still answers sends while the worker's box is
    // shown.
    out.pingDuringBox = WinSendMsg(rec.dialog, UM_DOUBLE, 21, 0);  // the main thread answers
    return ClickControl(WinWindowFromID(active, MBID_YES));
  };
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, TestProc, 0, kTestDialog, nullptr), 42u);
  WaitThread(worker);
  EXPECT_EQ(out.answer, MBID_YES);
  EXPECT_EQ(out.pingDuringBox, 42);
  // Exactly one box was seen, so the click on Yes ended it.
  EXPECT_EQ(boxesSeen, 1);
}

TEST_F(WindowTest, MessageBoxButtonsFollowTheStyle) {
  struct Case {
    ULONG style;
    std::vector<ULONG> buttons;
  } cases[] = {{MB_OK | MB_ERROR, {MBID_OK}},
               {MB_OKCANCEL, {MBID_OK, MBID_CANCEL}},
               {MB_YESNO, {MBID_YES, MBID_NO}},
               {MB_YESNOCANCEL, {MBID_YES, MBID_NO, MBID_CANCEL}}};
  // For each style the buttons must appear in the listed order. Enter picks the first, so each box
  // returns c.buttons[0].
  for (const Case& c : cases) {
    std::vector<ULONG> seen;
    presenter.idle = [&](HWND box) {
      // Cleared on every idle call, so seen holds only the last listing.
      seen.clear();
      for (HWND h : ChildWindows(box))
        if (Info(h).className == WC_BUTTON) seen.push_back(Info(h).id);
      EXPECT_EQ(Info(box).messageBoxStyle, c.style);
      return PressEnter(box);  // the first button is the default
    };
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "t", nullptr, 0, c.style), c.buttons[0]);
    EXPECT_EQ(seen, c.buttons);
  }
}

class ControlsTest : public WindowTest {
 protected:
  // A failed ASSERT here ends the test before it touches a control.
  void SetUp() override {
    WindowTest::SetUp();
    rec = {};
    RegisterDialogTemplate(&kTest);
    dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, TestProc, 0, kTestDialog, nullptr);
    ASSERT_NE(dialog, 0u);
    WinShowWindow(dialog, TRUE);
  }
  // Returns 0 for an id not on the page, as the parked control shows.
  HWND Item(ULONG id) { return WinWindowFromID(dialog, id); }
  HWND dialog = 0;
};

// Dialog units become pels at 1.5 across, rounded down, and 2 up. So 200 x 150 gives 300 x 300,
// and slider 60 at (5, 130) sized 188 x 9 lands at (7, 260) sized 282 x 18.
TEST_F(ControlsTest, TemplateGeometryIsInPels) {
  SWP swp;
  ASSERT_TRUE(WinQueryWindowPos(dialog, &swp));
  EXPECT_EQ(swp.cx, 300);
  EXPECT_EQ(swp.cy, 300);
  ASSERT_TRUE(WinQueryWindowPos(Item(60), &swp));
  EXPECT_EQ(swp.x, 7);
  EXPECT_EQ(swp.y, 260);
  EXPECT_EQ(swp.cx, 282);
  EXPECT_EQ(swp.cy, 18);
  ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(dialog, FID_TITLEBAR), &swp));
  EXPECT_EQ(swp.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
  // The title bar's top plus one size border reaches the frame's full 300-pel height.
  EXPECT_EQ(swp.y + swp.cy + WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER), 300);
}

TEST_F(ControlsTest, TextsAreCutToTheirLimitAndBuffer) {
  std::string longText(500, 'x');
  struct Case {
    ULONG id;
    size_t kept;
  } cases[] = {{30, kDefaultEntryLimit}, {31, 399}, {11, 500}};
  // Entry 30 keeps kDefaultEntryLimit characters, entry 31 its template limit of 399, and the
  // static text all 500.
  for (const Case& c : cases) {
    WinSetDlgItemText(dialog, c.id, longText.c_str());
    EXPECT_EQ(static_cast<size_t>(WinQueryWindowTextLength(Item(c.id))), c.kept) << c.id;
  }
  // Five bytes hold four characters and the terminator; the '#' fill would show if no terminator
  // were written.
  char small[5];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(WinQueryWindowText(Item(11), sizeof small, small), 4);
  EXPECT_STREQ(small, "xxxx");
  // Lowering the limit to 10 cuts the text already there, and typing cannot grow it past the
  // limit.
  WinSendMsg(Item(31), EM_SETTEXTLIMIT, 10, 0);
  EXPECT_EQ(WinQueryWindowTextLength(Item(31)), 10);
  EXPECT_TRUE(TypeText(Item(31), "D:\\A very long directory name"));
  EXPECT_EQ(WinQueryWindowTextLength(Item(31)), 10);
}

TEST_F(ControlsTest, ButtonsCheckAndGroupRadioButtons) {
  // BM_SETCHECK returns the previous state, 0. Buttons 20 and 22 are checked in different groups.
  EXPECT_EQ(WinSendMsg(Item(20), BM_SETCHECK, 1, 0), 0);
  WinSendMsg(Item(22), BM_SETCHECK, 1, 0);
  EXPECT_EQ(WinSendMsg(Item(20), BM_QUERYCHECK, 0, 0), 1);
  EXPECT_TRUE(ClickControl(Item(21)));  // a click moves the choice within its group only
  EXPECT_EQ(WinSendMsg(Item(20), BM_QUERYCHECK, 0, 0), 0);
  EXPECT_EQ(WinSendMsg(Item(21), BM_QUERYCHECK, 0, 0), 1);
  EXPECT_EQ(WinSendMsg(Item(22), BM_QUERYCHECK, 0, 0), 1);
  EXPECT_TRUE(ClickControl(Item(13)));
  EXPECT_TRUE(ClickControl(Item(13)));
  EXPECT_EQ(WinSendMsg(Item(13), BM_QUERYCHECK, 0, 0), 0);
  // Three clicks: one on 21 and two on 13, which toggled it back to 0. The BM_SETCHECK calls add
  // none.
  EXPECT_EQ(rec.notifications, (std::vector<USHORT>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
  WinEnableWindow(Item(13), FALSE);
  EXPECT_FALSE(ClickControl(Item(13)));
  // Reparenting to HWND_OBJECT takes 22 off the dialog, so its id no longer resolves and the
  // parked window is hidden.
  WinSetParent(Item(22), HWND_OBJECT, FALSE);  // parked: gone from the page
  EXPECT_EQ(Item(22), 0u);
  EXPECT_FALSE(WinIsWindowVisible(ChildWindows(HWND_OBJECT).at(0)));
}

TEST_F(ControlsTest, DropDownListSelectsAndTellsItsOwner) {
  HWND list = Item(40);
  // LM_INSERTITEM returns the new item's index.
  EXPECT_EQ(WinSendMsg(list, LM_INSERTITEM, LIT_END, MPFROMP("Drive C: 100 megabytes free.")), 0);
  EXPECT_EQ(WinSendMsg(list, LM_INSERTITEM, LIT_END, MPFROMP("Drive D: 20 megabytes free.")), 1);
  EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, LIT_FIRST, 0), LIT_NONE);
  EXPECT_TRUE(WinSendMsg(list, LM_SELECTITEM, 1, TRUE));
  // Selecting item 1 tells the owner first of the list selection, then of the entry text changing
  // to that item.
  EXPECT_EQ(rec.notifications, (std::vector<USHORT>{CBN_LBSELECT, CBN_EFCHANGE}));
  EXPECT_EQ(WinSendMsg(list, LM_QUERYSELECTION, LIT_FIRST, 0), 1);
  EXPECT_EQ(Info(list).text, "Drive D: 20 megabytes free.");
  char buffer[8];
  // An 8-byte buffer holds 7 characters plus the terminator, so item 0 comes back as "Drive C"
  // with a return of 7.
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buffer), MPFROMP(buffer)), 7);
  EXPECT_STREQ(buffer, "Drive C");
  // Index 5 is past the two items, and the SelectItem helper fails just as well for index 2.
  EXPECT_FALSE(WinSendMsg(list, LM_SELECTITEM, 5, TRUE));
  EXPECT_FALSE(SelectItem(list, 2));
}

TEST_F(ControlsTest, MultiLineEditImportsChunksInOrder) {
  HWND mle = Item(50);
  char buffer[4];
  IPT point = -1;
  // The 4-byte buffer is the transfer area for every import, so each chunk is copied into it
  // first.
  WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer), sizeof buffer);
  for (const char* chunk : {"abcd", "efgh", "ij"}) {
    size_t n = std::strlen(chunk);
    std::memcpy(buffer, chunk, n);
    EXPECT_EQ(WinSendMsg(mle, MLM_IMPORT, MPFROMP(&point), n), static_cast<MRESULT>(n));
  }
  // 4 + 4 + 2 characters moved the insertion point to 10.
  EXPECT_EQ(point, 10);
  // The buffer still holds "ijgh", with ij over the first two bytes of efgh, so those four are
  // appended, giving "abcdefghij" + "ijgh".
  EXPECT_EQ(WinSendMsg(mle, MLM_IMPORT, MPFROMP(&point), 100), 4);  // never past the buffer
  EXPECT_EQ(Info(mle).text, "abcdefghijijgh");
  EXPECT_FALSE(TypeText(mle, "typed"));  // read-only for the user
}

TEST_F(ControlsTest, SliderArmIsInPelsOfItsRange) {
  HWND slider = Item(60);
  // 282 is the slider's width in pels, as the geometry test shows.
  const LONG range = 282 - kSliderArmWidth;
  const MPARAM how = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE);
  struct Case {
    LONG set, arm;
  } cases[] = {{-1, -1}, {0, 0}, {135, 135}, {range, range}, {range + 50, range}, {-9, -1}};
  // Values above the range clamp to it and values below -1 clamp to -1, while -1 itself is kept.
  for (const Case& c : cases) {
    WinSendMsg(slider, SLM_SETSLIDERINFO, how, c.set);
    MRESULT r = WinSendMsg(slider, SLM_QUERYSLIDERINFO, how, 0);
    EXPECT_EQ(SHORT2FROMMR(r), range);
    // Read as signed 16 bits so that -1 stays -1.
    EXPECT_EQ(static_cast<int16_t>(SHORT1FROMMR(r)), c.arm) << c.set;
  }
}

TEST_F(ControlsTest, ContainerHoldsRecordsAndReportsEnter) {
  HWND cnr = Item(70);
  // Three records, each with 16 extra bytes, chained through preccNextRecord.
  auto* first = PVOIDFROMMP<RECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, 16, 3));
  ASSERT_NE(first, nullptr);
  char names[3][4] = {"..", "A", "B"};
  int i = 0;
  // The records' names point into the local array, which lives for the rest of the test.
  for (RECORDCORE* r = first; r; r = r->preccNextRecord) r->pszName = names[i++];
  EXPECT_EQ(i, 3);
  RECORDINSERT how{sizeof how, CMA_END, nullptr, TRUE, 0, 3};
  EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&how)), 3);
  EXPECT_EQ(Info(cnr).items, (std::vector<std::string>{"..", "A", "B"}));
  auto* columns = PVOIDFROMMP<FIELDINFO>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, 2, 0));
  FIELDINFOINSERT at{sizeof at, CMA_FIRST, FALSE, 2};
  EXPECT_EQ(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(columns), MPFROMP(&at)), 2);
  CNRINFO view{sizeof view, CV_DETAIL | CV_MINI, {15, 15}};
  EXPECT_TRUE(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&view), CMA_FLWINDOWATTR | CMA_SLBITMAPORICON));
  EXPECT_EQ(Info(cnr).containerView, CV_DETAIL | CV_MINI);
  // OpenRecord reports CN_ENTER only for a record that is shown, so "missing" adds no
  // notification.
  EXPECT_TRUE(OpenRecord(cnr, "A"));
  EXPECT_FALSE(OpenRecord(cnr, "missing"));
  EXPECT_EQ(rec.notifications, (std::vector<USHORT>{CN_ENTER}));
  // Removal with a null list and a count of 0 returns 0 and leaves the container empty.
  EXPECT_EQ(WinSendMsg(cnr, CM_REMOVERECORD, 0, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE)), 0);
  EXPECT_TRUE(Info(cnr).items.empty());
}

TEST_F(WindowTest, SystemValuesAndFramesForAViewer) {
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1024);
  SetSystemValue(SV_CXSCREEN, 800);
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 800);
  static std::vector<std::pair<LONG, LONG>> sizes;
  sizes.clear();
  // A captureless lambda converts to the procedure pointer, so sizes is static rather than
  // captured.
  auto proc = [](HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_SIZE) sizes.push_back({SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
    return WinDefWindowProc(w, msg, mp1, mp2);
  };
  ASSERT_TRUE(WinRegisterClass(0, "VIEW", proc, CS_SIZEREDRAW, 32));
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST |
                FCF_SHELLPOSITION;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, &flags, "VIEW",
                                  "readme.txt", 0, 0, 0, &client);
  ASSERT_NE(frame, 0u);
  EXPECT_TRUE(WinIsWindowVisible(client));
  ASSERT_FALSE(sizes.empty());
  LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  EXPECT_EQ(sizes.back().first, 800);  // maximized: the client spans the screen
  // The client height is 768 less the title bar.
  EXPECT_EQ(sizes.back().second, 768 - WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR));
  // The maximized frame is two size borders wider than the 800-pel screen.
  EXPECT_EQ(Info(frame).cx, 800 + 2 * border);
  // An unregistered class gives no frame.
  EXPECT_EQ(WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "NOCLASS", "", 0, 0, 0, &client), 0u);
  // Closing the frame ends the thread's message loop.
  WinPostMsg(frame, WM_CLOSE, 0, 0);
  QMSG msg;
  int dispatched = 0;
  while (WinGetMsg(0, &msg, 0, 0, 0)) WinDispatchMsg(0, &msg), ++dispatched;
  // Only the posted WM_CLOSE was dispatched before WinGetMsg returned false.
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 999999), 0u);
}
}  // namespace

// The container owns what it handed out: it frees a record only once and
// only when it is not shown, and takes every record and column with it when
// the window goes (the sanitizer build sees any block left behind).
TEST_F(ControlsTest, ContainerOwnsItsRecordsUntilTheWindowGoes) {
  HWND cnr = Item(70);
  // These two records get inserted; the two from the next call never are.
  auto* shown = PVOIDFROMMP<RECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, 8, 2));
  auto* spare = PVOIDFROMMP<RECORDCORE>(WinSendMsg(cnr, CM_ALLOCRECORD, 0, 2));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(spare, nullptr);
  RECORDINSERT how{sizeof how, CMA_END, nullptr, TRUE, 0, 2};
  EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(shown), MPFROMP(&how)), 2);
  // These three columns are never inserted, so only the window's destruction takes them.
  ASSERT_NE(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, 3, 0), 0);

  RECORDCORE stranger{};
  RECORDCORE* list[] = {shown};
  EXPECT_EQ(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(list), 1), FALSE);  // still inserted
  list[0] = &stranger;
  EXPECT_EQ(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(list), 1), FALSE);  // not ours
  list[0] = spare;
  // spare came from this container and is not inserted, so this free succeeds.
  EXPECT_EQ(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(list), 1), TRUE);
  EXPECT_EQ(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(list), 1), FALSE);  // already given back
  // The failed frees left both inserted records in place.
  EXPECT_EQ(Info(cnr).items.size(), 2u);

  EXPECT_TRUE(WinDestroyWindow(cnr));
  // After destruction the handle has no parent.
  EXPECT_EQ(WinQueryWindow(cnr, QW_PARENT), 0u);
}
