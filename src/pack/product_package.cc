// A package's folder packed into its archive with our ACE writer. Entry names
// are the paths below the folder, so a package tree spells out where files
// go: "USERDIR\..." lands in the installation directory, anything else below
// the base directory.
#include <cstdint>
#include <vector>

#include "pack/ace_writer.h"
#include "pack/payload_writer.h"
#include "pack/product_description.h"

namespace {
std::string Where(const ProductDescription& product, const ProductPackage& package) {
  return product.file + ":" + std::to_string(package.line) + ": [package " +
         std::to_string(package.index) + "] ";
}
}  // namespace

bool CollectProductFolder(const ProductDescription& product, const ProductPackage& package,
                          std::vector<AceEntryInput>& entries, std::string& error) {
  if (CollectFolder(package.folder, "", entries, error)) return true;
  error = Where(product, package) + error;
  return false;
}

bool PackProductFolder(const ProductDescription& product, const ProductPackage& package,
                       const std::vector<AceEntryInput>& entries, const ProgressCallback& progress,
                       PayloadPackage& out, std::string& error) {
  AceWriteOptions options;
  options.solid = package.solid;
  options.store = package.method == 0;
  options.progress = progress;
  std::vector<uint8_t> archive;
  int fileCount = 0;
  if (!WriteAceArchive(entries, options, archive, fileCount, error)) {
    error = Where(product, package) + error;
    return false;
  }
  out.archive.assign(archive.begin(), archive.end());
  out.fileCount = fileCount;
  return true;
}
