// A ready archive given to `build`, decoded whole before it goes into an
// installer: an archive that fails here would fail on the user's machine.
#pragma once
#include <string>
#include <vector>

#include "pack/product_check.h"

struct ArchiveCheck {
  int files = 0;                     // file entries the extraction counts
  std::vector<PackageFile> entries;  // every entry, in archive order
};

// Runs the installer's own extraction over the archive at path, decoding
// every entry and checking every CRC, the header walk to its clean end and
// that it is a plain archive (not an installer). False with the reason.
bool TestReadyArchive(const std::string& path, ArchiveCheck& out, std::string& error);
