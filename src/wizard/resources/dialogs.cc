// The dialog templates of the wizard pages and of the question box, in
// dialog units. Texts stand as the user reads them; the page set-up fills in
// what depends on the product or the run.
#include <iterator>

#include "os2/pm/controls.h"
#include "wizard/resources/resources.h"
#include "wizard/resources/resource_ids.h"

namespace {
// Font names take the Presentation Manager form of point size, a dot, then the face name. kFont is
// used for control text, kBold for headings and the progress box caption, and kFrameFont for the
// dialog frames.
constexpr const char* kFont = "9.WarpSans";
constexpr const char* kBold = "9.WarpSans Bold";
constexpr const char* kFrameFont = "10.System Proportion";
// Every control is created visible; the builders below OR their own style bits onto this.
constexpr ULONG kShown = WS_VISIBLE;

// The label wraps at word boundaries inside its cx-by-cy box, starting at the top left, so the box
// size alone decides how many lines can show.
constexpr ControlTemplate Text(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text) {
  return {WC_STATIC, text, id, x, y, cx, cy, kShown | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK,
          kFont, 0};
}
// Every heading gets the same id kHeading, so the page code finds it by that one id; each page
// uses it once, in bold and wrapped like Text.
constexpr ControlTemplate Heading(LONG x, LONG y, LONG cx, LONG cy, const char* text) {
  return {WC_STATIC, text, kHeading, x, y, cx, cy,
          kShown | SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK, kBold, 0};
}
// All push buttons are tab stops; extra adds per-button bits such as BS_DEFAULT, which makes Enter
// press it, or WS_DISABLED.
constexpr ControlTemplate Push(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text,
                               ULONG extra = 0) {
  return {WC_BUTTON, text, id, x, y, cx, cy, kShown | WS_TABSTOP | BS_PUSHBUTTON | extra, kFont, 0};
}
// Auto radio buttons check themselves when clicked. Only the first of a set passes first=true,
// which starts a new group and makes that button the set's one tab stop.
constexpr ControlTemplate Radio(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text,
                                bool first = false) {
  return {WC_BUTTON, text, id, x, y, cx, cy,
          kShown | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), kFont, 0};
}
// Choice groups are drawn as boxes without a caption by default; page 10's progress box passes its
// own caption and the bold font.
constexpr ControlTemplate Group(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text = "",
                                const char* font = kFont) {
  return {WC_STATIC, text, id, x, y, cx, cy, kShown | SS_GROUPBOX, font, 0};
}
// The bitmap id doubles as the control id, and the text is that id written after "#". Every page
// places its picture at the same spot, left of the texts.
constexpr ControlTemplate Picture(ULONG bitmap, const char* name) {
  return {WC_STATIC, name, bitmap, 8, 28, 67, 138, kShown | SS_BITMAP, kFont, 0};
}
// One line runs across the page at y 19, just above the row of buttons, whose tops sit at y 17 (5
// + 12).
constexpr ControlTemplate kSeparatorLine{WC_STATIC, "", kSeparator, 12, 19, 371, 6,
                                         kShown | SS_FGNDFRAME, kFont, 0};
// The navigation buttons share one row at y 5: Exit sits at the left from x 12, Back runs from 275
// to 321, and Next starts at 321 and ends at 369. Next is the default button, and pages 9 and 11
// relabel it.
constexpr ControlTemplate Next(const char* text = "Next >>") {
  return Push(kNextButton, 321, 5, 48, 12, text, BS_DEFAULT);
}
// extra lets the last page create Back and Exit disabled.
constexpr ControlTemplate Back(ULONG extra = 0) {
  return Push(kBackButton, 275, 5, 46, 12, "<< Back", extra);
}
constexpr ControlTemplate Exit(ULONG extra = 0) {
  return Push(kExitButton, 12, 5, 59, 12, "Exit Installation", extra);
}

// The welcome page; its picture 316 is the one PagePicture(0) returns.
const ControlTemplate kPage0[] = {
    Picture(316, "#316"), kSeparatorLine,
    Heading(189, 131, 197, 86, "Welcome to %PRODUCT% %WEB_VER%"),
    Push(kViewButton, 195, 55, 184, 12, "View Product Description and Release Notes"),
    Text(kText1, 190, 110, 197, 18,
         "Kelvaro ZOVA Graphics is the universal display driver utility that unlocks the power of "
         "your display hardware."),
    Text(kText2, 189, 77, 196, 27,
         "Kelvaro ZOVA Graphics automatically detects your graphics card and monitor and "
         "configures itself for optimum graphics performance. For a detailed list of product "
         "features, click on the button below:"),
    Text(kText3, 191, 27, 193, 17, "Click \"Next >>\" and get ready to turbocharge your display!"),
    Next(), Back(), Exit()};

// The licence view starts empty, read-only and with a vertical scroll bar. The auto check box
// toggles itself, and AgreementAccepted records it when the page is left with Next.
const ControlTemplate kPage1[] = {
    Picture(317, "#317"), kSeparatorLine,
    Heading(189, 137, 197, 81, "Software Licence Agreement"),
    {WC_MLE, "", kLicenceText, 192, 39, 196, 92,
     kShown | MLS_READONLY | MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL, kFont, 0},
    {WC_BUTTON, "I have read and agree to the terms of this license agreement.", kAgreeBox, 195,
     25, 193, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX, kFont, 0},
    Next(), Back(), Exit()};

// Pages 2, 4, 5, 6 and 8 all put their answers on kChoice1 and kChoice2 inside kChoiceGroup (page
// 5 adds kChoice3 and kChoice4), so the code reading a choice asks for the same ids on each page.
const ControlTemplate kPage2[] = {
    Picture(318, "#318"), kSeparatorLine,
    Heading(189, 152, 197, 65, "Check for Internet Updates?"),
    Text(kText1, 191, 137, 195, 14,
         "Kelvaro ZOVA Graphics can check the Internet to see if there has been an update to this "
         "software. Kelvaro Software highly recommends that you only use the latest official "
         "release of this product."),
    Text(kText2, 190, 111, 196, 22,
         "If you wish to check the Internet for updates to Kelvaro ZOVA Graphics, please ensure "
         "that you are currently connected to the Internet before proceeding."),
    Text(kText3, 191, 77, 195, 28,
         "If you do not have a connection to the Internet or do not wish to check for updates, "
         "click \"Continue installation without checking\" then \"Next >>\""),
    Group(kChoiceGroup, 192, 28, 189, 37),
    Radio(kChoice1, 201, 46, 174, 10, "Check Internet for updates now (recommended)", true),
    Radio(kChoice2, 201, 33, 127, 10, "Continue Installation without checking"),
    Next(), Back(), Exit()};

// kText1 and kText2 start empty; the page set-up writes them.
const ControlTemplate kPage4[] = {
    Picture(318, "#318"), kSeparatorLine,
    Heading(189, 152, 197, 65, "Newer version available"),
    Text(kText1, 191, 123, 200, 29, ""),
    Text(kText2, 190, 104, 196, 15, ""),
    Text(kText3, 191, 84, 193, 17,
         "If you want to leave your current version and continue the installation click "
         "\"Continue with current version\" then \"Next >>\""),
    Push(kViewButton, 199, 69, 179, 12, "Download Product Description and Release Notes"),
    Group(kChoiceGroup, 191, 28, 197, 39),
    Radio(kChoice1, 197, 46, 187, 10, "Select download site and install new version (recommended)",
          true),
    Radio(kChoice2, 197, 33, 184, 10, "Continue with current version"),
    Next(), Back(), Exit()};

// Four radio buttons with empty labels are stacked from y 108 down to 70, for the set-up to label
// with the sites.
const ControlTemplate kPage5[] = {
    Picture(318, "#318"), kSeparatorLine,
    Heading(189, 152, 197, 65, "Select Download Site"),
    Text(kText1, 191, 128, 200, 23,
         "Please choose the site you would like to use and click \"Next >>\"."),
    Text(kText2, 185, 36, 196, 22,
         "Once the download of Kelvaro ZOVA Graphics %WEB_VER% is complete, the installation "
         "process for the new version will begin."),
    Group(kChoiceGroup, 192, 65, 189, 63),
    Radio(kChoice1, 199, 108, 175, 10, "", true),
    Radio(kChoice2, 199, 96, 174, 10, ""),
    Radio(kChoice3, 199, 83, 173, 10, ""),
    Radio(kChoice4, 199, 70, 177, 10, ""),
    Next(), Back(), Exit()};

// Only kText2 is present on this page; there is no kText1 or kText3.
const ControlTemplate kPage6[] = {
    Picture(319, "#319"), kSeparatorLine,
    Heading(189, 122, 197, 97, "Select Installation Type"),
    Text(kText2, 191, 94, 193, 22,
         "Please select the type of installation you want and click \"Next >>\" to continue the "
         "installation procedure."),
    Group(kChoiceGroup, 205, 39, 161, 42),
    Radio(kChoice1, 215, 61, 139, 10, "Express Installation (recommended)", true),
    Radio(kChoice2, 215, 48, 115, 10, "Custom Installation"),
    Next(), Back(), Exit()};

// The typed path, a read-only single-selection directory container, and a drive drop-down list
// whose entries can only be picked, not typed.
const ControlTemplate kPage7[] = {
    Picture(320, "#320"), kSeparatorLine,
    Heading(189, 155, 197, 63, "Select Destination Directory"),
    Text(kText1, 191, 137, 195, 15,
         "Please select the directory where the Kelvaro ZOVA Graphics files are to be installed:"),
    // A destination holds up to 399 characters, the longest path the page takes.
    {WC_ENTRYFIELD, "", kDestinationField, 194, 125, 193, 8,
     kShown | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, kFont, 399},
    {WC_CONTAINER, "", kDirectoryList, 191, 47, 197, 74,
     kShown | WS_TABSTOP | CCS_SINGLESEL | CCS_AUTOPOSITION | CCS_READONLY, kFont, 0},
    {WC_COMBOBOX, "", kDriveList, 191, 9, 198, 32, kShown | WS_TABSTOP | CBS_DROPDOWNLIST, kFont,
     0},
    Next(), Back(), Exit()};

// Same layout as page 2: the group box and both radio buttons sit at identical positions and
// sizes.
const ControlTemplate kPage8[] = {
    Picture(318, "#318"), kSeparatorLine,
    Heading(189, 152, 197, 65, "OS/2 Driver Options"),
    Text(kText1, 191, 124, 195, 30,
         "Kelvaro ZOVA Graphics includes an optional universal OS/2 GRADD driver (RUVEVEDA). You "
         "have the option to activate the RUVEVEDA driver during this install process, or to "
         "simply copy the drivers to the install directory for activation for a later time."),
    Text(kText2, 191, 102, 196, 22,
         "This option may be useful if you are developing or using full screen applications that "
         "were created with Kelvaro FXL, which can access Kelvaro display drivers directly, "
         "without using GRADD."),
    Text(kText3, 191, 68, 195, 31,
         "In most cases, it is advisable to activte the RUVEVEDA driver during installation."),
    Group(kChoiceGroup, 192, 28, 189, 37),
    Radio(kChoice1, 201, 46, 174, 10, "Activate Kelvaro RUVEVEDA driver (recommended)", true),
    Radio(kChoice2, 201, 33, 127, 10, "Leave current OS/2 display driver active"),
    Next(), Back(), Exit()};

// All three texts start empty until the set-up fills them, and Next reads "Start Install".
const ControlTemplate kPage9[] = {
    Picture(321, "#321"), kSeparatorLine,
    Heading(189, 136, 197, 81, "Ready to begin installation"),
    Text(kText1, 192, 102, 196, 31, ""),
    Text(kText2, 191, 62, 195, 37, ""),
    Text(kText3, 191, 26, 197, 33, ""),
    Next("Start Install"), Back(), Exit()};

// The slider is read-only with a ribbon strip, so it only shows progress. OnProgress asks for its
// range in pels once and then moves the arm to that range times FilesDone over FilesTotal, minus
// one.
const ControlTemplate kPage10[] = {
    Picture(322, "#322"), kSeparatorLine,
    Heading(189, 128, 197, 89, "Installing Kelvaro ZOVA Graphics"),
    Text(kText2, 191, 99, 196, 22,
         "Please wait while Kelvaro ZOVA Graphics installs on your computer.  This may take a few "
         "minutes...."),
    Group(kProgressGroup, 191, 53, 198, 34, "Progress", kBold),
    {WC_SLIDER, "", kProgressSlider, 195, 63, 188, 9,
     kShown | SLS_HORIZONTAL | SLS_READONLY | SLS_RIBBONSTRIP, kFont, 0},
    Text(kText3, 193, 30, 194, 19, ""),
    Next(), Back(), Exit()};

// On the last page Back and Exit are created disabled, leaving only Finish. "Reboot later" carries
// id kDriveList, the same 368 as page 7's drive list, so reading this choice means asking for that
// id.
const ControlTemplate kPage11[] = {
    Picture(323, "#323"), kSeparatorLine,
    Heading(189, 140, 197, 80, "Kelvaro ZOVA Graphics Installation Completed"),
    Text(kText1, 188, 119, 197, 18,
         "Installation of Kelvaro ZOVA Graphics is now complete.  You must reboot for the changes "
         "to take effect."),
    Text(kText3, 191, 32, 185, 15, "Thank you for using Kelvaro ZOVA Graphics!"),
    Group(kChoiceGroup, 209, 56, 137, 37),
    Radio(kChoice1, 223, 73, 111, 10, "Reboot now (recommended)", true),
    Radio(kDriveList, 223, 62, 109, 10, "Reboot later"),
    Next("Finish"), Back(WS_DISABLED), Exit(WS_DISABLED)};

// The question box: Yes is the default, the four 38-wide buttons start at x 5, 49, 92 and 134, and
// kQuestionText above them starts empty.
const ControlTemplate kQuestion[] = {
    Push(kYesButton, 5, 5, 38, 12, "Yes", BS_DEFAULT),
    Push(kNoButton, 49, 5, 38, 12, "No"),
    Push(kAllButton, 92, 5, 38, 12, "All"),
    Push(kCancelButton, 134, 5, 38, 12, "Cancel"),
    Text(kQuestionText, 8, 21, 161, 35, ""),
};

// Pages get a fixed dialog border and only a title bar and system menu, so they cannot be resized.
// WS_SAVEBITS keeps the screen image under the window.
constexpr ULONG kPageStyle = FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS;
constexpr ULONG kPageFrame = FCF_TITLEBAR | FCF_SYSMENU;

// Every page has the same title, origin and size of 395 by 224. std::size counts the control
// array, so the count always follows its entries.
#define PAGE(id, controls) \
  DialogTemplate{id, "Installer", 0, 0, 395, 224, kPageStyle, kPageFrame, kFrameFont, controls, std::size(controls)}

// Page dialogs run from 330 to 341, skipping 333 because there is no page 3. The question dialog
// is not built with PAGE because it needs its own smaller box at 182,151.
const DialogTemplate kDialogs[] = {
    PAGE(330, kPage0), PAGE(331, kPage1), PAGE(332, kPage2), PAGE(334, kPage4),
    PAGE(335, kPage5), PAGE(336, kPage6), PAGE(337, kPage7), PAGE(338, kPage8),
    PAGE(339, kPage9), PAGE(340, kPage10), PAGE(341, kPage11),
    DialogTemplate{kQuestionDialog, "Installer", 182, 151, 178, 62, kPageStyle, kPageFrame,
                   kFrameFont, kQuestion, std::size(kQuestion)},
};
}  // namespace

// A linear search of the twelve templates; an id not in the table, such as 333, gives nullptr.
const DialogTemplate* WizardDialog(ULONG id) {
  for (const DialogTemplate& d : kDialogs)
    if (d.id == id) return &d;
  return nullptr;
}

// Maps a page number to its picture bitmap. Entry 3 is 0 because page 3 has no dialog, and any
// page below 0 or above 11 also gives 0; for example, page 7 gives 320, the picture kPage7 uses.
ULONG PagePicture(int page) {
  static constexpr ULONG kPictures[] = {316, 317, 318, 0, 318, 318, 319, 320, 318, 321, 322, 323};
  return page >= 0 && page < static_cast<int>(std::size(kPictures)) ? kPictures[page] : 0;
}
