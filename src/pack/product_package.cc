// A package's folder packed into its archive.
#include "pack/payload_writer.h"
#include "pack/product_description.h"

bool PackProductFolder(const ProductDescription& product, const ProductPackage& package,
                       PayloadPackage&, std::string& error) {
  error = product.file + ":" + std::to_string(package.line) + ": [package " +
          std::to_string(package.index) + "] folder packages need the archive writer";
  return false;
}
