// What a product description says that would only fail on the user's
// machine: checked at build time against the files each package will carry.
#pragma once
#include <string>
#include <vector>

#include "pack/product_description.h"

struct PackageFile {
  std::string name;        // archive entry name, '\' separated
  bool directory = false;
};

enum class FindingLevel {
  kRefusal,   // the installer would break: never built
  kWarning,   // the installer works, but not as the maker meant: built unless --strict
};

struct ProductFinding {
  FindingLevel level;
  std::string message;     // "FILE:LINE: what"
};

// Entry names of one package: a package without files, names with control
// characters or that leave the base folder, and names differing only in
// case (one would overwrite the other on the case-insensitive drive).
std::vector<ProductFinding> CheckPackageFiles(const ProductDescription& product,
                                              const ProductPackage& package,
                                              const std::vector<PackageFile>& files);

// The desktop objects and support files against the packages' files
// (files[n] for package n): program files under %USERPATH% that no package
// installs, locations and object ids nothing defines, unknown %VARIABLES%,
// support files missing from package 0.
std::vector<ProductFinding> CheckProductReferences(const ProductDescription& product,
                                                   const std::vector<std::vector<PackageFile>>& files);
