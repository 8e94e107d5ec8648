// A package's folder packed into its archive with our ACE writer. Entry names
// are the paths below the folder, so a package tree spells out where files
// go: "USERDIR\..." lands in the installation directory, anything else below
// the base directory.
#include <cstdint>
#include <vector>

#include "pack/ace_writer.h"
#include "pack/payload_writer.h"
#include "pack/product_description.h"

bool PackProductFolder(const ProductDescription& product, const ProductPackage& package,
                       PayloadPackage& out, std::string& error) {
  const std::string where = product.file + ":" + std::to_string(package.line) + ": [package " +
                            std::to_string(package.index) + "] ";
  std::vector<AceEntryInput> entries;
  if (!CollectFolder(package.folder, "", entries, error)) {
    error = where + error;
    return false;
  }
  AceWriteOptions options;
  options.solid = package.solid;
  options.store = package.method == 0;
  std::vector<uint8_t> archive;
  int fileCount = 0;
  if (!WriteAceArchive(entries, options, archive, fileCount, error)) {
    error = where + error;
    return false;
  }
  out.archive.assign(archive.begin(), archive.end());
  out.fileCount = fileCount;
  return true;
}
