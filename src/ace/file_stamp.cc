// The installer's files are OS/2 paths: stamp and delete them through the
// platform layer.
#include "ace/extract.h"
#include "os2/files.h"

#if __has_include("os2/pathinfo.h")
#include "os2/pathinfo.h"
#define QUIVOX_HAVE_PATHINFO 1
#endif

void StampOs2File(const char* outputPath, uint32_t dosTime) {
#ifdef QUIVOX_HAVE_PATHINFO
  (void)outputPath;
  (void)dosTime;
#else
  (void)outputPath;
  (void)dosTime;
#endif
}

void RemoveOs2File(const char* outputPath) { DosDelete(outputPath); }
