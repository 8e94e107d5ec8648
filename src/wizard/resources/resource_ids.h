// Ids of the program's resources and of the controls the wizard talks to.
#pragma once
#include "os2/types.h"

constexpr ULONG kQuestionDialog = 269;
constexpr ULONG kFirstPageDialogId = 330;
constexpr ULONG kLastPageDialogId = 341;
constexpr ULONG kWindowIcon = 261;
constexpr ULONG kFolderIcon = 381;
constexpr ULONG kFirstPicture = 316;
constexpr ULONG kLastPicture = 323;
constexpr LONG kPictureWidth = 100;
constexpr LONG kPictureHeight = 275;

// Page controls.
constexpr ULONG kExitButton = 258;
constexpr ULONG kSeparator = 348;
constexpr ULONG kHeading = 349;
constexpr ULONG kText1 = 356, kText2 = 357, kText3 = 358;
constexpr ULONG kViewButton = 359;
constexpr ULONG kLicenceText = 360;
constexpr ULONG kAgreeBox = 361;
constexpr ULONG kChoice1 = 362, kChoice2 = 363, kChoice4 = 364, kChoice3 = 365;
constexpr ULONG kDirectoryList = 366;
constexpr ULONG kDestinationField = 367;
constexpr ULONG kDriveList = 368;  // also "Reboot later" on the last page
constexpr ULONG kProgressSlider = 369;
constexpr ULONG kBackButton = 370;
constexpr ULONG kNextButton = 371;
constexpr ULONG kProgressGroup = 372;
constexpr ULONG kChoiceGroup = 373;

// The question dialog.
constexpr ULONG kYesButton = 265, kNoButton = 266, kCancelButton = 267, kAllButton = 268;
constexpr ULONG kQuestionText = 270;

// The picture of a page: also the id of its static control.
ULONG PagePicture(int page);
