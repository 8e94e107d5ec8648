// Build-time checks that need the packages' file lists. The installer runs
// on a case-insensitive drive, expands only the variables it knows, and
// finds desktop folders by object id; a mistake in any of these surfaces only
// on the user's machine, so it is named here with its line instead.
#include "pack/product_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "payload/variables.h"

namespace {
std::string At(const ProductDescription& p, int line) {
  return p.file + ":" + std::to_string(line > 0 ? line : 1) + ": ";
}

// Upper-cases byte by byte through an unsigned char, so bytes above 0x7F never reach toupper as
// negative values. Every case-insensitive comparison here goes through it: entry names, object
// ids, variable names and support file names.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string PackageLabel(const ProductPackage& p) { return "[package " + std::to_string(p.index) + "] "; }

// Why a name would not stay below the folder it is extracted into; empty
// when it does.
std::string Escapes(const std::string& name) {
  // The checks run in order and the first that applies is returned. Only the first character is
  // tested for '/', while components are split at '\' alone.
  if (name.empty()) return "is empty";
  if (name[0] == '\\' || name[0] == '/') return "starts at the drive's root";
  if (name.size() >= 2 && name[1] == ':') return "names a drive";
  size_t start = 0;
  // Each pass takes the text up to the next backslash. The empty answer comes only after the last
  // component passes. "A\..\B" stops at ".." with "climbs out", and "A\\B" or a trailing "A\"
  // yields an empty component.
  for (;;) {
    const size_t end = name.find('\\', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return "climbs out with \"..\"";
    if (part.empty() || part == ".") return "has an empty or \".\" path component";
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

// Returns the first byte below 0x20, or DEL, written as "0x1B" style hex, or empty when there is
// none. Bytes above 0x7F pass, since c is unsigned. hex[8] holds "0xFF" and its NUL.
std::string ControlCharacter(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return hex;
    }
  return std::string();
}

// The Workplace Shell's own folders, which every desktop has.
const char* const kStandardIds[] = {
    "<WP_DESKTOP>", "<WP_OS2SYS>", "<WP_CONFIG>", "<WP_SYSTEM>", "<WP_PROMPTS>",
    "<WP_TOOLS>",   "<WP_GAMES>",  "<WP_DRIVES>", "<WP_START>",  "<WP_INFO>",
    "<WP_ASSISTANCE>", "<WP_TEMPS>", "<WP_SHRED>", "<WP_NOWHERE>"};

// Edit distance (insertions, deletions, substitutions) kept in one row. Before each update,
// diagonal holds the previous row's value at j-1. "%USERPAHT%" against "%USERPATH%" gives 2, since
// a swap costs two substitutions.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Unknown %NAME% placeholders in a text, each with a likely meant name.
void UnknownVariables(const std::string& text, const std::string& where,
                      std::vector<ProductFinding>& out) {
  size_t at = 0;
  // Scans pairs of '%' signs from left to right.
  while ((at = text.find('%', at)) != std::string::npos) {
    const size_t close = text.find('%', at + 1);
    // An unmatched '%' ends the scan with nothing reported.
    if (close == std::string::npos) return;
    const std::string inner = text.substr(at + 1, close - at - 1);
    const bool word = !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    // A pair around anything but letters, digits and '_' is not a placeholder. In "50% off %X%",
    // the text " off " fails, and the scan resumes at its closing sign, which then opens "%X%".
    if (!word) {
      at = close;  // the closing sign may open the next placeholder
      continue;
    }
    const std::string name = "%" + inner + "%";
    // Only names that VariableValue does not know are reported.
    if (!VariableValue(name.c_str())) {
      std::string best;
      // Starting at 3 means a suggestion must be within two edits. A name differing only in case
      // scores 0, so it beats any misspelling. "%USERPTH%" is one insertion from "%USERPATH%" and
      // gets that suggestion.
      size_t bestDistance = 3;
      for (const Variable& v : VariableTable) {
        const size_t d = Upper(v.name) == Upper(name) ? 0 : Distance(v.name, name);
        if (d < bestDistance) bestDistance = d, best = v.name;
      }
      out.push_back({FindingLevel::kWarning,
                     where + "unknown text variable " + name +
                         " stays as it is on the user's machine" +
                         (best.empty() ? std::string() : " (did you mean " + best + "?)")});
    }
    // A valid placeholder uses up both of its signs, so the next search starts after the closing
    // one.
    at = close + 1;
  }
}

// Gives, for one desktop list, the item positions of its location and object id, plus the target
// for shadows. SIZE_MAX means there is no target. The positions match the item layouts in
// kProductLists, e.g. programs: location 3 and id 4.
struct ObjectList {
  int kind;
  size_t location, objectId, target;  // item indexes; target only for shadows
};
// In the order the installer creates them.
constexpr ObjectList kObjectLists[] = {
    {kFolders, 2, 3, SIZE_MAX}, {kPrograms, 3, 4, SIZE_MAX}, {kShadows, 2, 3, 1}, {kObjects, 2, 3, SIZE_MAX}};

// A file that package 0 should carry, and the effect named in the warning when it is missing.
struct SupportFile {
  const char* name;
  const char* effect;
};
constexpr SupportFile kSupportFiles[] = {
    {"license.txt", "the licence page will show an empty text"},
    {"readme.txt", "the product description and release notes viewer will show an empty text"},
    {"driver.tab", "the welcome page finds no device table and cannot check the display adapter"},
};
}  // namespace

std::vector<ProductFinding> CheckPackageFiles(const ProductDescription& product,
                                              const ProductPackage& package,
                                              const std::vector<PackageFile>& files) {
  std::vector<ProductFinding> out;
  const std::string where = At(product, package.line) + PackageLabel(package);
  // Keeping the first spelling lets the message name both "Readme.txt" and "README.TXT".
  std::map<std::string, std::string> seen;  // upper-case name -> first spelling
  bool anyFile = false;
  for (const PackageFile& f : files) {
    // A package holding only directory entries still counts as holding no files.
    anyFile |= !f.directory;
    const std::string control = ControlCharacter(f.name);
    if (!control.empty()) {
      out.push_back({FindingLevel::kRefusal,
                     where + "entry name \"" + f.name + "\" holds a control character (" + control + ")"});
      // Each entry yields at most one refusal: the control character test comes first, then the
      // escape test, and then the case test.
      continue;
    }
    const std::string escape = Escapes(f.name);
    if (!escape.empty()) {
      out.push_back({FindingLevel::kRefusal,
                     where + "entry name \"" + f.name + "\" " + escape +
                         ": it would be written outside the base folder"});
      continue;
    }
    // Directories get the name checks but take no part in case duplicates.
    if (f.directory) continue;
    // When the upper-case key already exists, emplace leaves the map as it is and returns the
    // existing element, whose value is the first spelling.
    const auto [it, fresh] = seen.emplace(Upper(f.name), f.name);
    if (!fresh)
      out.push_back({FindingLevel::kRefusal,
                     where + "\"" + it->second + "\" and \"" + f.name +
                         "\" differ only in case: on the user's drive one overwrites the other"});
  }
  if (!anyFile)
    out.push_back({FindingLevel::kRefusal, where + "holds no files"});
  return out;
}

std::vector<ProductFinding> CheckProductReferences(const ProductDescription& product,
                                                   const std::vector<std::vector<PackageFile>>& files) {
  std::vector<ProductFinding> out;

  // Every item of every list entry is scanned, including whole CONFIG.SYS lines, and each finding
  // carries the entry's line and section.
  for (int list = 0; list < kListKindCount; ++list)
    for (const ListEntry& e : product.lists[list])
      for (size_t i = 0; i < e.items.size(); ++i)
        UnknownVariables(e.items[i], At(product, e.line) + "[" + kProductLists[list].section + "] ", out);

  // Program files under the installation directory: the installation run
  // extracts every package but 0, whose entries "USERDIR\..." land there.
  std::set<std::string> installed;
  // Starts at package 1, because package 0 holds support files and is not extracted into the
  // installation directory.
  for (size_t n = 1; n < files.size(); ++n)
    for (const PackageFile& f : files[n])
      if (!f.directory) installed.insert(Upper(f.name));
  const std::string userPath = "%USERPATH%\\";
  for (const ListEntry& e : product.lists[kPrograms]) {
    // Item 1 of a [programs] entry is its program file.
    const std::string& program = e.items[1];
    if (program.rfind(userPath, 0) != 0) continue;
    // Maps "%USERPATH%\BIN\APP.EXE" to the archive entry "USERDIR\BIN\APP.EXE". The prefix test is
    // case-sensitive, and any other program path is not checked.
    const std::string entry = "USERDIR\\" + program.substr(userPath.size());
    if (!installed.count(Upper(entry)))
      out.push_back({FindingLevel::kWarning,
                     At(product, e.line) + "[programs] program file \"" + program +
                         "\" is in no package (looked for the entry \"" + entry +
                         "\"): the program object would start nothing"});
  }

  // Object ids, in creation order: a location must be a standard folder or
  // an object made before the one that goes into it.
  std::map<std::string, size_t> defined;  // upper-case id -> creation index
  // Standard folders get index 0, so they count as made before every object.
  for (const char* id : kStandardIds) defined.emplace(id, 0);
  // Numbers all entries of the four lists from 1, in creation order.
  size_t order = 1;
  for (const ObjectList& l : kObjectLists)
    for (const ListEntry& e : product.lists[l.kind]) {
      const std::string& id = e.items[l.objectId];
      const std::string where = At(product, e.line) + "[" + kProductLists[l.kind].section + "] ";
      // An id without brackets is still recorded, but the reference check below only looks up
      // bracketed texts.
      if (!id.empty() && (id.front() != '<' || id.back() != '>'))
        out.push_back({FindingLevel::kWarning,
                       where + "object id \"" + id + "\" is not in angle brackets (<MY_OBJECT>)"});
      // emplace keeps the first definition, so a repeated id, or a redefined standard folder,
      // keeps its earlier index.
      if (!id.empty()) defined.emplace(Upper(id), order);
      // Entries with an empty id still take a number, so the second pass counts the same way.
      ++order;
    }
  // Repeats the same numbering, so each entry can compare its own index with the index of what it
  // refers to.
  order = 1;
  for (const ObjectList& l : kObjectLists)
    for (const ListEntry& e : product.lists[l.kind]) {
      const std::string where = At(product, e.line) + "[" + kProductLists[l.kind].section + "] ";
      const auto check = [&](const std::string& ref, const char* what, bool mustPrecede) {
        // A reference not in angle brackets is a path and is not checked.
        if (ref.size() < 2 || ref.front() != '<' || ref.back() != '>') return;  // a path
        const auto it = defined.find(Upper(ref));
        if (it == defined.end())
          out.push_back({FindingLevel::kWarning,
                         where + what + " " + ref +
                             " is neither a standard folder nor the object id of an object here"});
        else if (mustPrecede && it->second >= order)
          out.push_back({FindingLevel::kWarning,
                         where + what + " " + ref +
                             " is made only after this object: the installer creates folders, "
                             "programs, shadows and objects in that order"});
      };
      // A location must be made earlier, and an object placed in itself fails too, since its index
      // equals order. A folder located in the second folder, when it is the first one (index 1
      // against 2), is warned about.
      check(e.items[l.location], "location", true);
      // A shadow target only needs to exist, made before or after the shadow.
      if (l.target != SIZE_MAX) check(e.items[l.target], "shadow target", false);
      ++order;
    }

  // Needs package 0 both in the description and in files. The names are compared
  // case-insensitively, so "LICENSE.TXT" satisfies "license.txt".
  if (!product.packages.empty() && !files.empty()) {
    std::set<std::string> support;
    for (const PackageFile& f : files[0])
      if (!f.directory) support.insert(Upper(f.name));
    for (const SupportFile& s : kSupportFiles)
      if (!support.count(Upper(s.name)))
        out.push_back({FindingLevel::kWarning, At(product, product.packages[0].line) +
                                                   "[package 0] has no " + s.name + ": " + s.effect});
  }
  return out;
}
