// The product description that `quivox-pack build` reads (docs/product-format.md)
// and the install script written from it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pack/pack_progress.h"

// The seven list fields of the script (fields 4 to 10), in script order.
enum ProductListKind { kFolders, kPrograms, kShadows, kObjects, kSetVariables, kPathAdditions,
                       kConfigLines, kListKindCount };

struct ProductListInfo {
  const char* section;   // "folders"
  int itemsPerEntry;
  const char* items;     // "title | icon file | location | object id | setup string"
};
extern const ProductListInfo kProductLists[kListKindCount];

struct ListEntry {
  std::vector<std::string> items;
  int line = 0;
};

struct ProductPackage {
  int index = -1;
  std::string name;
  std::string archive;   // ready ACE archive (absolute path)
  int32_t files = -1;    // its file count as the maker states it (-1: counted)
  std::string folder;    // or a folder the archive writer packs (absolute path)
  bool solid = true;
  int method = 1;        // 0 stored, 1 compressed
  int line = 0;          // of the [package N] heading
  int nameLine = 0;      // of its name
};

struct ProductDescription {
  std::string file;      // for messages
  std::string name, version, title, baseDirectory;
  int productLine = 0;                  // line of the [product] heading
  std::map<std::string, int> keyLines;  // [product] key -> its line
  int32_t pictureWidth = 100;
  int32_t pictureHeight = 275;
  std::vector<ListEntry> lists[kListKindCount];
  std::vector<ProductPackage> packages;
};

// Reads the description; relative paths are taken from the file's folder.
// False with "FILE:LINE: what" on a malformed description.
bool LoadProductDescription(const std::string& path, ProductDescription& out, std::string& error);
bool ParseProductDescription(const std::string& text, const std::string& fileName,
                             const std::string& baseFolder, ProductDescription& out,
                             std::string& error);

// What the script format cannot carry, naming the offending entry: "-" or "~"
// anywhere, "," inside a list item, control characters, a base directory
// that is not a drive root ("C:\"), more than 20 packages, a script over
// 32384 bytes.
bool CheckProductDescription(const ProductDescription& product, std::string& error);

// The line of a [product] key (its section heading when the key is absent).
int ProductKeyLine(const ProductDescription& product, const std::string& key);

// The install script text, "~" included.
std::string WriteInstallScript(const ProductDescription& product);

struct PayloadPackage;
struct AceEntryInput;
// The entries of a package's folder (sorted, links checked). False with a
// message naming the package.
bool CollectProductFolder(const ProductDescription& product, const ProductPackage& package,
                          std::vector<AceEntryInput>& entries, std::string& error);
// Packs those entries with the archive writer into out (archive bytes and
// file count), reporting each finished entry. False with a message naming
// the package.
bool PackProductFolder(const ProductDescription& product, const ProductPackage& package,
                       const std::vector<AceEntryInput>& entries, const ProgressCallback& progress,
                       PayloadPackage& out, std::string& error);
