/*
 * Checks that LayoutPage resizes, centres and rearranges each wizard page dialog around a picture
 * of a given size. The expected geometry is recomputed from the page's own dialog template rather
 * than stored. PlaceOf reads live window positions, while TemplateControl and TemplatePlace read
 * the template converted to pels. CheckPage compares the two under the layout formulas, and it
 * runs for every page at the shipped picture size and at 0 x 0. Two further tests pin exact
 * numbers for page 2 and for absent script fields on a small screen.
 */
#include <algorithm>
#include <climits>

#include "support/test_presenter.h"
#include "payload/install_script.h"
#include "wizard/layout.h"
#include "wizard/resources/resource_ids.h"

namespace {
// Page numbers that have a template; page 3 has none. The dialog id is kFirstPageDialogId plus the
// page.
constexpr int kPages[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};

struct Place {
  LONG x, y, cx, cy;
};
// The SWP starts zeroed, so a window the query cannot find reads as all zeros.
Place PlaceOf(HWND w) {
  SWP swp{};
  WinQueryWindowPos(w, &swp);
  return {swp.x, swp.y, swp.cx, swp.cy};
}
// Searches the page's template linearly by control id. It returns nullptr when the page lacks the
// control, which the control loop in CheckPage relies on to skip ids.
const ControlTemplate* TemplateControl(int page, ULONG id) {
  const DialogTemplate* d = FindProgramDialog(kFirstPageDialogId + page);
  for (size_t i = 0; i < d->controlCount; ++i)
    if (d->controls[i].id == id) return &d->controls[i];
  return nullptr;
}
Place TemplatePlace(const ControlTemplate* c) {
  return {DialogUnitsToPelsX(c->x), DialogUnitsToPelsY(c->y), DialogUnitsToPelsX(c->cx),
          DialogUnitsToPelsY(c->cy)};
}

class LayoutTest : public WindowTest {
 protected:
  HWND Load(int page) {
    return WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kFirstPageDialogId + page,
                      nullptr);
  }
  // Checks every moved control of a laid-out page against the rules,
  // computed here from the template itself.
  void CheckPage(int page, LONG PW, LONG PH) {
    SCOPED_TRACE("page " + std::to_string(page) + " picture " + std::to_string(PW) + "x" +
                 std::to_string(PH));
    HWND w = Load(page);
    ASSERT_NE(w, 0u);
    LayoutPage(w, page, PW, PH);
    const LONG TB = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    const Place head = TemplatePlace(TemplateControl(page, kHeading));
    const LONG S8 = DialogUnitsToPelsY(19);
    // This is the expected frame for a PW x PH picture; with a 20-pel title bar and S8 of 38, as
    // in the small-screen test, PH 0 gives H = 113. Y0 is where the heading lands, and D is how
    // far text and buttons shift left. On page 2, PW 100 and the 158-pel shift put the template
    // heading at x 283.
    const LONG H = PH + TB + S8 + 55, W = head.cx + PW + 40, Y0 = PH + S8 + 25;
    const LONG D = head.x - PW - 25;
    Place p = PlaceOf(w);
    EXPECT_EQ(p.cx, W);
    EXPECT_EQ(p.cy, H);
    // The dialog is centred with integer division, so one larger than the screen gets a negative
    // origin.
    EXPECT_EQ(p.x, (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - W) / 2);
    EXPECT_EQ(p.y, (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - H) / 2);
    EXPECT_TRUE(WinIsWindowVisible(w));
    Place line = PlaceOf(WinWindowFromID(w, kSeparator));
    EXPECT_EQ(line.x, 10);
    EXPECT_EQ(line.cx, W - 20);
    EXPECT_EQ(line.y, S8);
    Place h = PlaceOf(WinWindowFromID(w, kHeading));
    EXPECT_EQ(h.x, PW + 25);
    EXPECT_EQ(h.y, Y0);
    EXPECT_EQ(h.cy, 20);
    EXPECT_EQ(h.cx, head.cx);
    // Untouched: the picture and Exit keep their template places.
    for (ULONG id : {PagePicture(page), kExitButton}) {
      Place want = TemplatePlace(TemplateControl(page, id)), got = PlaceOf(WinWindowFromID(w, id));
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
    }
    const ULONG stretch = StretchControl(page);
    const LONG YS = TemplatePlace(TemplateControl(page, stretch)).y;
    const LONG V = Y0 - head.y;  // the heading is the topmost control of every template
    int moved = 0;
    // This assumes the ids from kText1 to kChoiceGroup form one range; ids a page lacks are
    // skipped.
    for (ULONG id = kText1; id <= kChoiceGroup; ++id) {
      const ControlTemplate* t = TemplateControl(page, id);
      if (!t) continue;
      Place was = TemplatePlace(t), now = PlaceOf(WinWindowFromID(w, id));
      EXPECT_EQ(now.x, was.x - D) << id;
      EXPECT_EQ(now.cx, was.cx) << id;
      // PM y grows upward. Controls whose template y lies above the stretch control move by V. The
      // stretch control keeps its bottom and absorbs V in height. Controls below it stay put.
      if (id == stretch) {
        EXPECT_EQ(now.y, was.y) << id;
        EXPECT_EQ(now.cy, std::max<LONG>(was.cy + V, 0)) << id;  // a window has no negative size
      } else {
        EXPECT_EQ(now.y, was.y > YS ? was.y + V : was.y) << id;
        EXPECT_EQ(now.cy, was.cy) << id;
      }
      ++moved;
    }
    EXPECT_GE(moved, 3);  // at least Back, Next and the stretch control
    WinDestroyWindow(w);
  }
};

TEST_F(LayoutTest, ShippedPictureSizeOnEveryPage) {
  for (int page : kPages) CheckPage(page, kPictureWidth, kPictureHeight);
}

TEST_F(LayoutTest, ZeroPictureStillGivesAValidLayout) {
  for (int page : kPages) CheckPage(page, 0, 0);
}

TEST_F(LayoutTest, ShippedValuesOnPageTwo) {
  HWND w = Load(2);
  LayoutPage(w, 2, 100, 275);
  Place head = PlaceOf(WinWindowFromID(w, kHeading));
  EXPECT_EQ(head.x, 125);
  EXPECT_EQ(head.cy, 20);
  // The heading's bottom sits PH + 25 = 300 pels above the separator.
  EXPECT_EQ(head.y - PlaceOf(WinWindowFromID(w, kSeparator)).y, 300);
  // 356 and 357 lie above the stretching 358 and move up by V = 338 - 304;
  // the choices below it keep their height. Everything moves 158 pels left.
  struct Case {
    ULONG id;
    LONG x, y, cy;
  } cases[] = {{kText1, 128, 308, 28},     {kText2, 127, 256, 44},  {kText3, 128, 154, 90},
               {kChoiceGroup, 130, 56, 74}, {kChoice1, 143, 92, 20}, {kChoice2, 143, 66, 20},
               {kBackButton, 254, 10, 24}, {kNextButton, 323, 10, 24}};
  for (const Case& c : cases) {
    Place p = PlaceOf(WinWindowFromID(w, c.id));
    EXPECT_EQ(p.x, c.x) << c.id;
    EXPECT_EQ(p.y, c.y) << c.id;
    EXPECT_EQ(p.cy, c.cy) << c.id;
  }
}

TEST_F(LayoutTest, MissingPictureFieldsAndASmallScreen) {
  ResetInstallScript();  // fields 11 and 12 absent: both 0
  SetSystemValue(SV_CXSCREEN, 300);
  SetSystemValue(SV_CYSCREEN, 100);
  HWND w = Load(7);
  // Without sizes, LayoutPage takes both from the script, so the picture is 0 x 0. The width of
  // 335 is then the page 7 heading width plus 40.
  LayoutPage(w, 7);
  Place p = PlaceOf(w);
  EXPECT_EQ(p.cx, 335);
  EXPECT_EQ(p.cy, 20 + 38 + 55);
  EXPECT_EQ(p.x, -17);  // (300 - 335) / 2, truncated toward zero
  // (100 - 113) / 2 truncates to -6.
  EXPECT_EQ(p.y, -6);
  // The directory list would shrink by more than its height: it keeps none.
  EXPECT_EQ(PlaceOf(WinWindowFromID(w, kDirectoryList)).cy, 0);
  // Y0 is 0 + 38 + 25 = 63 and the heading's template y is 310, so V = -247 moves this text down
  // from 274.
  EXPECT_EQ(PlaceOf(WinWindowFromID(w, kText1)).y, 274 + (63 - 310));
}
}  // namespace
