// The installer's files are OS/2 paths: stamp and delete them through the
// platform layer. Size and attributes go back as queried, so the entry's own
// attribute word never reaches the file.
#include "ace/extract.h"
#include "os2/files.h"
#include "os2/pathinfo.h"

void StampOs2File(const char* outputPath, uint32_t dosTime) {
  FILESTATUS3 info = {};
  DosQueryPathInfo(outputPath, FIL_STANDARD, &info, sizeof info);
  const FDATE date = FdateFromUshort(USHORT(dosTime >> 16));
  const FTIME time = FtimeFromUshort(USHORT(dosTime & 0xFFFF));
  info.fdateCreation = info.fdateLastAccess = info.fdateLastWrite = date;
  info.ftimeCreation = info.ftimeLastAccess = info.ftimeLastWrite = time;
  DosSetPathInfo(outputPath, FIL_STANDARD, &info, sizeof info, 0);
}

void RemoveOs2File(const char* outputPath) { DosDelete(outputPath); }
