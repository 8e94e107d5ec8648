// The program's resources as the window model reads them: dialog templates
// (geometry in dialog units) and images (bitmaps and pointers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "os2/types.h"

// Dialog units to pels: 6/4 across, 16/8 up (the 8-pel system font).
constexpr LONG DialogUnitsToPelsX(LONG du) { return du * 6 / 4; }
constexpr LONG DialogUnitsToPelsY(LONG du) { return du * 16 / 8; }

struct ControlTemplate {
  const char* className;  // WC_*
  const char* text;       // "#316" names a bitmap for SS_BITMAP
  ULONG id;
  LONG x, y, cx, cy;      // dialog units, lower-left origin
  ULONG style;
  const char* font;       // presentation parameter, "" for the dialog's
  ULONG textLimit;        // entry fields: 0 for the default limit
};

struct DialogTemplate {
  ULONG id;
  const char* title;
  LONG x, y, cx, cy;      // dialog units
  ULONG style;            // WS_* | FS_*
  ULONG frameFlags;       // FCF_*
  const char* font;
  const ControlTemplate* controls;
  size_t controlCount;
};

// 32-bit pixels 0xAARRGGBB, first row at the top.
struct Image {
  ULONG id = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// The program hands the model its resource module at start-up; the model
// never reaches up for it. Until then, and for an id the module lacks, the
// lookups give nullptr.
struct ProgramResources {
  const DialogTemplate* (*dialog)(ULONG id) = nullptr;
  const Image* (*image)(ULONG id) = nullptr;
};
void SetProgramResources(ProgramResources resources);
const DialogTemplate* FindProgramDialog(ULONG id);
const Image* FindProgramImage(ULONG id);

// Tests: templates looked up before the program's, until the model is reset.
void RegisterDialogTemplate(const DialogTemplate* dialog);
const DialogTemplate* FindDialogTemplate(ULONG id);
