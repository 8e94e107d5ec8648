/*
 * Checks the built-in dialog and image resources directly, without creating windows. It verifies
 * the frame and common buttons shared by every page, each page's texts and places in dialog units,
 * the question dialog's layout, and that the icons are shaped images. Control searches a template
 * by id, and the page list skips page 3, which has no dialog.
 */
#include <gtest/gtest.h>

#include <string>

#include "os2/pm/controls.h"
#include "os2/pm/resources.h"
#include "wizard/resources/resource_ids.h"

namespace {
// Searches the template linearly by id and returns nullptr when the control is absent.
const ControlTemplate* Control(const DialogTemplate* d, ULONG id) {
  for (size_t i = 0; i < d->controlCount; ++i)
    if (d->controls[i].id == id) return &d->controls[i];
  return nullptr;
}

constexpr int kPages[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11};

TEST(Templates, EveryPageHasTheCommonFrameAndControls) {
  EXPECT_EQ(FindProgramDialog(333), nullptr);  // no page 3
  struct Common {
    ULONG id;
    LONG x, y, cx, cy;
  } common[] = {{kNextButton, 321, 5, 48, 12}, {kBackButton, 275, 5, 46, 12},
                {kExitButton, 12, 5, 59, 12}, {kSeparator, 12, 19, 371, 6}};
  for (int page : kPages) {
    const DialogTemplate* d = FindProgramDialog(kFirstPageDialogId + page);
    ASSERT_NE(d, nullptr) << page;
    EXPECT_EQ(d->cx, 395);
    EXPECT_EQ(d->cy, 224);
    EXPECT_STREQ(d->title, "Installer");
    EXPECT_STREQ(d->font, "10.System Proportion");
    for (const Common& c : common) {
      const ControlTemplate* t = Control(d, c.id);
      ASSERT_NE(t, nullptr) << page << " " << c.id;
      EXPECT_EQ(t->x, c.x);
      EXPECT_EQ(t->y, c.y);
      EXPECT_EQ(t->cx, c.cx);
      EXPECT_EQ(t->cy, c.cy);
    }
    // The picture is a bitmap static whose text is "#" followed by its resource id. The image it
    // names must hold exactly width x height pixels.
    ULONG bitmap = PagePicture(page);
    const ControlTemplate* picture = Control(d, bitmap);
    ASSERT_NE(picture, nullptr) << page;
    EXPECT_EQ(picture->style & SS_PRIMARYSTYLES, SS_BITMAP);
    EXPECT_EQ(std::string(picture->text), "#" + std::to_string(bitmap));
    EXPECT_EQ(DialogUnitsToPelsX(picture->cx), 100);
    EXPECT_EQ(DialogUnitsToPelsY(picture->cy), 276);
    const Image* image = FindProgramImage(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, kPictureWidth);
    EXPECT_EQ(image->height, kPictureHeight);
    EXPECT_EQ(image->pixels.size(), 100u * 275u);
    // Every control uses 9-point WarpSans, with only the heading and the progress group in bold.
    for (size_t i = 0; i < d->controlCount; ++i) {
      const ControlTemplate& c = d->controls[i];
      bool bold = c.id == kHeading || c.id == kProgressGroup;
      EXPECT_STREQ(c.font, bold ? "9.WarpSans Bold" : "9.WarpSans") << page << " " << c.id;
    }
    // Only the last page disables Exit and Back, and Next is the default button on every page.
    bool last = page == 11;
    EXPECT_EQ((Control(d, kExitButton)->style & WS_DISABLED) != 0, last);
    EXPECT_EQ((Control(d, kBackButton)->style & WS_DISABLED) != 0, last);
    EXPECT_NE(Control(d, kNextButton)->style & BS_DEFAULT, 0u);
  }
}

TEST(Templates, TextsAndPlacesStandAsTheUserReadsThem) {
  struct Case {
    int page;
    ULONG id;
    LONG x, y, cx, cy;
    const char* text;
  } cases[] = {
      {0, kHeading, 189, 131, 197, 86, "Welcome to %PRODUCT% %WEB_VER%"},
      {0, kText3, 191, 27, 193, 17, "Click \"Next >>\" and get ready to turbocharge your display!"},
      {1, kAgreeBox, 195, 25, 193, 10, "I have read and agree to the terms of this license agreement."},
      {2, kChoice2, 201, 33, 127, 10, "Continue Installation without checking"},
      {4, kText1, 191, 123, 200, 29, ""},
      {5, kChoice4, 199, 70, 177, 10, ""},
      {5, kText2, 185, 36, 196, 22,
       "Once the download of Kelvaro ZOVA Graphics %WEB_VER% is complete, the installation process "
       "for the new version will begin."},
      {7, kDriveList, 191, 9, 198, 32, ""},
      {8, kText3, 191, 68, 195, 31,
       "In most cases, it is advisable to activte the RUVEVEDA driver during installation."},
      {9, kNextButton, 321, 5, 48, 12, "Start Install"},
      {10, kProgressGroup, 191, 53, 198, 34, "Progress"},
      {10, kProgressSlider, 195, 63, 188, 9, ""},
      {10, kText2, 191, 99, 196, 22,
       "Please wait while Kelvaro ZOVA Graphics installs on your computer.  This may take a few "
       "minutes...."},
      {11, kDriveList, 223, 62, 109, 10, "Reboot later"},
      {11, kNextButton, 321, 5, 48, 12, "Finish"},
  };
  // Template texts keep their %...% variables unexpanded, and places must match the rows exactly.
  for (const Case& c : cases) {
    const ControlTemplate* t = Control(FindProgramDialog(kFirstPageDialogId + c.page), c.id);
    ASSERT_NE(t, nullptr) << c.page << " " << c.id;
    EXPECT_EQ(t->x, c.x);
    EXPECT_EQ(t->y, c.y);
    EXPECT_EQ(t->cx, c.cx);
    EXPECT_EQ(t->cy, c.cy);
    EXPECT_STREQ(t->text, c.text) << c.page << " " << c.id;
  }
  // The destination field on dialog 337 takes at most 399 characters, and the licence text on 331
  // is read-only.
  EXPECT_EQ(Control(FindProgramDialog(337), kDestinationField)->textLimit, 399u);
  EXPECT_NE(Control(FindProgramDialog(331), kLicenceText)->style & MLS_READONLY, 0u);
}

TEST(Templates, QuestionDialogAndIcons) {
  // The question dialog stands at 182,151, with its buttons ordered Yes, No, All, Cancel by x. Yes
  // is the default, and the question text wraps.
  const DialogTemplate* d = FindProgramDialog(kQuestionDialog);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->x, 182);
  EXPECT_EQ(d->y, 151);
  EXPECT_EQ(d->cx, 178);
  EXPECT_EQ(d->cy, 62);
  EXPECT_STREQ(d->title, "Installer");
  struct Case {
    ULONG id;
    LONG x;
    const char* text;
  } cases[] = {{kYesButton, 5, "Yes"}, {kNoButton, 49, "No"}, {kAllButton, 92, "All"},
               {kCancelButton, 134, "Cancel"}, {kQuestionText, 8, ""}};
  for (const Case& c : cases) {
    const ControlTemplate* t = Control(d, c.id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, c.x);
    EXPECT_STREQ(t->text, c.text);
  }
  EXPECT_NE(Control(d, kYesButton)->style & BS_DEFAULT, 0u);
  EXPECT_NE(Control(d, kQuestionText)->style & DT_WORDBREAK, 0u);
  for (ULONG icon : {kWindowIcon, kFolderIcon}) {
    const Image* image = FindProgramImage(icon);
    ASSERT_NE(image, nullptr);
    size_t opaque = 0, clear = 0;
    // Pixels are tallied by alpha byte: 0xFF adds one to opaque and 0 adds one to clear. Partial
    // alpha selects clear but adds 0, so only fully clear pixels count there.
    for (uint32_t p : image->pixels) ((p >> 24) == 0xFF ? opaque : clear) += (p >> 24) == 0xFF || (p >> 24) == 0;
    EXPECT_GT(opaque, image->pixels.size() / 3);  // a shape, not a blank
    EXPECT_GT(clear, 0u);                        // on a transparent ground
  }
  // An id with no image gives nullptr.
  EXPECT_EQ(FindProgramImage(315), nullptr);
}
}  // namespace
