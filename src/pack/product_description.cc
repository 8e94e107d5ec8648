// Reading the product description: an INI file with key sections for the
// product and its packages and list sections with one entry per line.
//
// List items are separated by "|" rather than by the script's own ",": a
// comma inside an item is then a mistake we can name instead of an entry
// that silently shifts every later item.
#include "pack/product_description.h"

#include "pack/bounded_read.h"

#include <charconv>
#include <filesystem>
#include <set>
#include <utility>

// One row per list kind, in the kind's order: the section name, the exact item count of each
// entry, and the item layout quoted in errors. CheckProductReferences depends on these positions,
// e.g. the program file as item 1.
const ProductListInfo kProductLists[kListKindCount] = {
    {"folders", 5, "title | icon file | location | object id | setup string"},
    {"programs", 6, "title | program file | icon file | location | object id | setup string"},
    {"shadows", 4, "title | target | location | object id"},
    {"objects", 5, "title | class name | location | object id | setup string"},
    {"set-variables", 3, "variable | value | mode digit"},
    {"path-additions", 2, "statement keyword | value"},
    {"config-lines", 1, "the whole line"},
};

namespace {
// Strips spaces, tabs and carriage returns, so files with CRLF line ends read the same. A blank
// line becomes empty.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// n bars give n+1 trimmed items, and empty items are kept. "a||b" gives three items with an empty
// middle one, and "a | b |" gives "a", "b" and "".
std::vector<std::string> SplitItems(const std::string& line) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    items.push_back(Trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) return items;
    start = bar + 1;
  }
}

// The whole text must be a decimal int32. from_chars refuses a leading '+' or blank, out-of-range
// values set ec, and "12x" fails because ptr stops before end. Empty text fails.
bool ParseInt(const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Holds references to the caller's file name, base folder, output and error. line is the 1-based
// line being read; Fail reports it and Finish resets it to point at headings.
struct Parser {
  const std::string& fileName;
  const std::string& baseFolder;
  ProductDescription& out;
  std::string& error;
  int line = 0;

  // Always false, so a caller can return Fail(...) directly.
  bool Fail(const std::string& what) {
    error = fileName + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  // A relative path is joined to the description's folder and normalised lexically, without
  // touching the disk: base "/src/prod" with "pkg/../data" gives "/src/prod/data".
  std::string PathOf(const std::string& value) const {
    std::filesystem::path p(value);
    return (p.is_absolute() ? p : std::filesystem::path(baseFolder) / p).lexically_normal().string();
  }

  bool ProductKey(const std::string& key, const std::string& value) {
    // The line is recorded before the key is checked.
    out.keyLines[key] = line;
    if (key == "name") out.name = value;
    else if (key == "version") out.version = value;
    else if (key == "title") out.title = value;
    else if (key == "base-directory") out.baseDirectory = value;
    else if (key == "picture-width" || key == "picture-height") {
      int32_t n = 0;
      if (!ParseInt(value, n) || n <= 0) return Fail(key + " must be a positive number, not '" + value + "'");
      (key == "picture-width" ? out.pictureWidth : out.pictureHeight) = n;
    } else {
      return Fail("unknown key '" + key + "' in [product]");
    }
    return true;
  }

  // 'archive' and 'folder' are stored as resolved paths, so later steps do not depend on the
  // working directory.
  bool PackageKey(ProductPackage& p, const std::string& key, const std::string& value) {
    if (key == "name") p.name = value, p.nameLine = line;
    else if (key == "archive") p.archive = PathOf(value);
    else if (key == "folder") p.folder = PathOf(value);
    else if (key == "files") {
      if (!ParseInt(value, p.files) || p.files < 0) return Fail("files must be a count, not '" + value + "'");
    } else if (key == "solid") {
      if (value != "yes" && value != "no") return Fail("solid must be yes or no, not '" + value + "'");
      p.solid = value == "yes";
    } else if (key == "method") {
      // stored maps to 0 and compressed to 1.
      if (value == "stored") p.method = 0;
      else if (value == "compressed") p.method = 1;
      else return Fail("method must be stored or compressed, not '" + value + "'");
    } else {
      return Fail("unknown key '" + key + "' in [package " + std::to_string(p.index) + "]");
    }
    return true;
  }

  // Reads line by line. Each section may appear once, and each key once per section, because
  // seenKeys is cleared at every heading.
  bool Run(const std::string& text) {
    enum { kNone, kProduct, kPackage, kList } section = kNone;
    int list = 0;
    std::set<std::string> seenSections, seenKeys;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      // A last line without a newline is still read. at then passes the end and stops the loop.
      if (end == std::string::npos) end = text.size();
      const std::string raw = text.substr(at, end - at);
      at = end + 1;
      ++line;
      if (raw.find('\0') != std::string::npos) return Fail("NUL byte in line");
      const std::string trimmed = Trim(raw);
      // Comments need ';' or '#' as the first non-blank character.
      if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;

      if (trimmed[0] == '[') {
        if (trimmed.back() != ']') return Fail("bad section heading '" + trimmed + "'");
        const std::string name = Trim(trimmed.substr(1, trimmed.size() - 2));
        // Names are compared after trimming, so "[ package 1 ]" repeats "[package 1]". "[package
        // 01]" differs as a name, but parses to the same index and is caught in Finish.
        if (!seenSections.insert(name).second) return Fail("section [" + name + "] appears twice");
        seenKeys.clear();
        if (name == "product") {
          section = kProduct;
          out.productLine = line;
          continue;
        }
        // Package numbers must be non-negative.
        if (name.rfind("package ", 0) == 0) {
          ProductPackage p;
          if (!ParseInt(Trim(name.substr(8)), p.index) || p.index < 0)
            return Fail("bad package number in [" + name + "]");
          p.line = line;
          out.packages.push_back(p);
          section = kPackage;
          continue;
        }
        section = kNone;
        for (int k = 0; k < kListKindCount; ++k)
          if (name == kProductLists[k].section) section = kList, list = k;
        if (section == kNone) return Fail("unknown section [" + name + "]");
        continue;
      }

      // A key line before the first heading is refused.
      if (section == kNone) return Fail("text outside a section");
      if (section == kList) {
        const ProductListInfo& info = kProductLists[list];
        ListEntry entry;
        entry.line = line;
        // A CONFIG.SYS line is one item, "|" and all.
        entry.items = info.itemsPerEntry == 1 ? std::vector<std::string>{trimmed} : SplitItems(trimmed);
        // The item count must match exactly: too few or too many items both fail.
        if (static_cast<int>(entry.items.size()) != info.itemsPerEntry)
          return Fail("[" + std::string(info.section) + "] entry has " +
                      std::to_string(entry.items.size()) + " items, needs " +
                      std::to_string(info.itemsPerEntry) + " (" + info.items + ")");
        out.lists[list].push_back(entry);
        continue;
      }
      // Splits at the first '=', so a value may itself hold '='.
      const size_t eq = trimmed.find('=');
      if (eq == std::string::npos) return Fail("expected 'key = value': '" + trimmed + "'");
      const std::string key = Trim(trimmed.substr(0, eq));
      const std::string value = Trim(trimmed.substr(eq + 1));
      if (!seenKeys.insert(key).second) return Fail("key '" + key + "' given twice");
      // Package keys always go to the most recently opened package.
      if (section == kProduct ? !ProductKey(key, value) : !PackageKey(out.packages.back(), key, value))
        return false;
    }
    return Finish();
  }

  // Checks the whole description once every line is read. Errors point at the [product] heading,
  // at a package heading, or at the last line when there is no package.
  bool Finish() {
    const int lastLine = line;
    line = out.productLine > 0 ? out.productLine : 1;
    if (out.productLine == 0)
      return Fail("no [product] section (it gives name, version, title and base-directory)");
    const std::pair<const char*, const std::string*> required[] = {
        {"name", &out.name}, {"version", &out.version}, {"title", &out.title},
        {"base-directory", &out.baseDirectory}};
    for (const auto& [key, value] : required)
      if (value->empty()) return Fail(std::string("[product] needs '") + key + "'");
    if (out.packages.empty()) {
      line = lastLine > 0 ? lastLine : 1;
      return Fail("no [package 0]: package 0 carries the installer's support files");
    }
    // Each package is placed at its own index in a vector sized by the number of packages, so any
    // index past the end means a gap. With packages 0 and 2, the size is 2 and index 2 is refused.
    std::vector<ProductPackage> ordered(out.packages.size());
    for (const ProductPackage& p : out.packages) {
      line = p.line;
      if (p.index >= static_cast<int>(ordered.size()))
        return Fail("packages must be numbered 0 to " + std::to_string(ordered.size() - 1) +
                    " without gaps; [package " + std::to_string(p.index) + "] is out of order");
      // A slot already holding this index means the number was given twice under different
      // spellings.
      if (ordered[p.index].index == p.index)
        return Fail("[package " + std::to_string(p.index) + "] appears twice");
      if (p.name.empty()) return Fail("[package " + std::to_string(p.index) + "] needs 'name'");
      // Exactly one of 'archive' and 'folder' must be given.
      if (p.archive.empty() == p.folder.empty())
        return Fail("[package " + std::to_string(p.index) + "] needs either 'archive' or 'folder'");
      if (p.files >= 0 && p.archive.empty())
        return Fail("[package " + std::to_string(p.index) + "] 'files' goes only with 'archive'");
      ordered[p.index] = p;
    }
    // Afterwards packages[n] is package n, which the checks rely on, e.g. packages[0] in
    // CheckProductReferences.
    out.packages = ordered;
    return true;
  }
};
}  // namespace

bool ParseProductDescription(const std::string& text, const std::string& fileName,
                             const std::string& baseFolder, ProductDescription& out,
                             std::string& error) {
  // Resetting first means nothing from an earlier parse survives a failure. out.file is the name
  // that findings are prefixed with.
  out = ProductDescription{};
  out.file = fileName;
  Parser parser{fileName, baseFolder, out, error};
  return parser.Run(text);
}

bool LoadProductDescription(const std::string& path, ProductDescription& out, std::string& error) {
  // A description is a few kilobytes; a device or a runaway file is refused.
  std::string text;
  // 16u << 20 is 16,777,216 bytes.
  if (!ReadBoundedFile(path, 16u << 20, "product description", text, error)) return false;
  // The absolute parent folder becomes the base for relative archive and folder paths.
  const std::string folder = std::filesystem::absolute(path).parent_path().string();
  return ParseProductDescription(text, path, folder, out, error);
}
