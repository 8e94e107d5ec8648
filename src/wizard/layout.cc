// Page layout. All numbers are pels in the page's own coordinates, y up.
// The template places the text column for a 100-pel picture; here it is
// shifted so that the heading starts 25 pels right of the actual picture and
// sits 25 pels above its top, and one control per page takes up the height
// difference so the buttons at the bottom stay put.
#include "wizard/layout.h"

#include <algorithm>
#include <limits>

#include "payload/install_script.h"
#include "wizard/resources/resource_ids.h"

ULONG StretchControl(int page) {
  switch (page) {
    case 0: case 6: return kText2;
    case 1: return kLicenceText;
    case 2: case 4: case 8: case 9: case 10: return kText3;
    case 5: case 11: return kText1;
    case 7: return kDirectoryList;
    default: return 0;
  }
}

static SWP PositionOf(HWND window) {
  SWP swp{};
  WinQueryWindowPos(window, &swp);
  return swp;
}

void LayoutPage(HWND page, int pageIndex, LONG pictureWidth, LONG pictureHeight) {
  const LONG PW = pictureWidth, PH = pictureHeight;
  HWND heading = WinWindowFromID(page, kHeading);
  HWND separator = WinWindowFromID(page, kSeparator);
  const SWP head = PositionOf(heading);
  const LONG TB = PositionOf(WinWindowFromID(page, FID_TITLEBAR)).cy;
  const LONG S8 = PositionOf(separator).y;
  const LONG X9 = head.x, C9 = head.cx;

  const LONG H = PH + TB + S8 + 55;
  const LONG W = C9 + PW + 40;
  const LONG Y0 = PH + S8 + 25;

  const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // A screen smaller than the page puts it at negative places, as asked.
  WinSetWindowPos(page, HWND_TOP, (screenCx - W) / 2, (screenCy - H) / 2, W, H,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);

  const SWP line = PositionOf(separator);
  WinSetWindowPos(separator, 0, 10, line.y, W - 20, line.cy, SWP_MOVE | SWP_SIZE);

  const LONG D = X9 - PW - 25;
  WinSetWindowPos(heading, 0, PW + 25, Y0, head.cx, H - TB - Y0 - 10, SWP_MOVE | SWP_SIZE);

  const ULONG stretchId = StretchControl(pageIndex);
  HWND stretch = stretchId ? WinWindowFromID(page, stretchId) : 0;
  const LONG YS = stretch ? PositionOf(stretch).y : std::numeric_limits<LONG>::min();

  // Where the template's column starts: the heading, unless some control of
  // the range lies higher.
  LONG K = head.y;
  for (ULONG id = kText1; id <= kChoiceGroup; ++id)
    if (HWND control = WinWindowFromID(page, id)) K = std::max(K, PositionOf(control).y);
  const LONG V = K == 0 ? 0 : Y0 - K;

  for (ULONG id = kText1; id <= kChoiceGroup; ++id) {
    HWND control = WinWindowFromID(page, id);
    if (!control) continue;
    const SWP c = PositionOf(control);
    if (control == stretch)
      WinSetWindowPos(control, 0, c.x - D, c.y, c.cx, c.cy + V, SWP_MOVE | SWP_SIZE);
    else if (c.y > YS)
      WinSetWindowPos(control, 0, c.x - D, c.y + V, c.cx, c.cy, SWP_MOVE);
    else
      WinSetWindowPos(control, 0, c.x - D, c.y, c.cx, c.cy, SWP_MOVE);
  }
}

void LayoutPage(HWND page, int pageIndex) {
  LayoutPage(page, pageIndex, InstallScript.PictureWidth, InstallScript.PictureHeight);
}
