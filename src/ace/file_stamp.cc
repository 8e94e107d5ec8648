// The installer's files are OS/2 paths: stamp and delete them through the
// platform layer. Size and attributes go back as queried, so the entry's own
// attribute word never reaches the file.
#include "ace/extract.h"
#include "os2/files.h"
#include "os2/pathinfo.h"

void StampOs2File(const char* outputPath, uint32_t dosTime) {
  // One lookup and one pass over the file: times, creation time, attributes.
  Os2StampFile(outputPath, FdateFromUshort(USHORT(dosTime >> 16)),
               FtimeFromUshort(USHORT(dosTime & 0xFFFF)));
}

void RemoveOs2File(const char* outputPath) { DosDelete(outputPath); }
