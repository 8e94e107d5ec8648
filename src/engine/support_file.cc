// One file of package 0, placed by the installer's own placement so that an
// existing newer copy is asked about exactly as during a run.
#include "engine/support_file.h"

#include "engine/file_placement.h"
#include "os2/files.h"
#include "payload/package_access.h"
#include "shared/state.h"

int ExtractSingleFile(const char* name) {
  SingleFileMode = 1;
  ChangeToBootRoot();
  DosDelete(name);
  LocatePackageArchive(0);
  ExtractLocatedPackage(name, OpenTargetFile);
  SingleFileMode = 0;
  return 0;
}
