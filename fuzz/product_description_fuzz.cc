// Any bytes as a product description: parsed, checked against the script
// format, and its references checked against package file lists taken from
// its own lines.
#include <cstdint>
#include <string>
#include <vector>

#include "pack/product_check.h"
#include "pack/product_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ProductDescription product;
  std::string error;
  if (!ParseProductDescription(text, "fuzz.ini", "/nonexistent", product, error)) {
    if (error.rfind("fuzz.ini:", 0) != 0) __builtin_trap();  // every refusal names its place
    return 0;
  }
  CheckProductDescription(product, error);
  WriteInstallScript(product);
  // Every line doubles as an entry name, so names with "..", control bytes
  // and case twins reach the checks.
  std::vector<std::vector<PackageFile>> files(product.packages.size());
  size_t at = 0;
  for (size_t n = 0; at < text.size(); n = (n + 1) % (files.empty() ? 1 : files.size())) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (!files.empty()) files[n].push_back({text.substr(at, end - at), (end - at) % 3 == 0});
    at = end + 1;
  }
  for (size_t n = 0; n < files.size(); ++n) CheckPackageFiles(product, product.packages[n], files[n]);
  CheckProductReferences(product, files);
  return 0;
}
