// quivox-pack build: an installer from a product description.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "pack/payload_writer.h"
#include "pack/product_description.h"

namespace {
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool PackageContent(const ProductDescription& product, const ProductPackage& p,
                    PayloadPackage& out, std::string& error) {
  if (!p.archive.empty()) {
    if (!ReadFile(p.archive, out.archive)) {
      error = product.file + ":" + std::to_string(p.line) + ": [package " +
              std::to_string(p.index) + "] cannot read archive " + p.archive;
      return false;
    }
    out.fileCount = p.files;
    return true;
  }
  return PackProductFolder(product, p, out, error);
}

int Build(int argc, char** argv) {
  std::string description, stub, output;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--stub") && hasValue) stub = argv[++i];
    else if (!std::strcmp(argv[i], "-o") && hasValue) output = argv[++i];
    else if (argv[i][0] != '-' && description.empty()) description = argv[i];
    else {
      std::fprintf(stderr, "quivox-pack build: unexpected argument \"%s\"\n", argv[i]);
      return 2;
    }
  }
  if (description.empty() || stub.empty() || output.empty()) {
    std::fprintf(stderr, "usage: quivox-pack build PRODUCT.ini --stub STUB -o INSTALLER\n");
    return 2;
  }

  ProductDescription product;
  std::string error;
  if (!LoadProductDescription(description, product, error) ||
      !CheckProductDescription(product, error)) {
    std::fprintf(stderr, "quivox-pack build: %s\n", error.c_str());
    return 1;
  }
  std::vector<PayloadPackage> packages(product.packages.size());
  for (size_t n = 0; n < packages.size(); ++n) {
    if (!PackageContent(product, product.packages[n], packages[n], error)) {
      std::fprintf(stderr, "quivox-pack build: %s\n", error.c_str());
      return 1;
    }
  }
  const std::string script = WriteInstallScript(product);
  if (!WriteInstaller(stub, script, packages, output, error)) {
    std::fprintf(stderr, "quivox-pack build: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu-byte install script, %zu package(s)\n", output.c_str(), script.size(),
              packages.size());
  for (size_t n = 0; n < packages.size(); ++n)
    std::printf("  package %zu \"%s\": %d files, %zu bytes\n", n, product.packages[n].name.c_str(),
                packages[n].fileCount, packages[n].archive.size());
  return 0;
}
}  // namespace

QUIVOX_PACK_COMMAND(build, "build", "build PRODUCT.ini --stub STUB -o INSTALLER", Build);
