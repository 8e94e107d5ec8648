// Checking a product description against what the install script can carry,
// and writing the script.
//
// The script has no escaping: "-" ends a field, "~" ends the script and ","
// separates list items, so none of them may appear inside a value. The
// installer's tables are fixed (three characters of base directory, twenty
// packages, 32384 bytes of script), and it refuses a script that does not
// fit them; refusing here, with the entry named, is kinder.
#include <string>
#include <utility>

#include "pack/product_description.h"
#include "payload/install_script.h"

namespace {
std::string At(const ProductDescription& p, int line) {
  return p.file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
}

// Empty when the text can be a script field (or a list item, with commas).
std::string Forbidden(const std::string& text, bool listItem) {
  for (char c : text) {
    if (c == '-') return "a \"-\" (it would end the field)";
    if (c == '~') return "a \"~\" (it would end the script)";
    if (c == ',' && listItem) return "a \",\" (it would split the item)";
    if (c == '\0' || c == '\n' || c == '\r') return "a control character";
  }
  return std::string();
}

std::string ItemName(int list, size_t item) {
  std::string names = kProductLists[list].items;
  for (size_t i = 0; i < item; ++i) names = names.substr(names.find('|') + 2);
  return names.substr(0, names.find(" |"));
}

std::string JoinList(const std::vector<ListEntry>& entries) {
  std::string out;
  bool first = true;
  for (const ListEntry& e : entries)
    for (const std::string& item : e.items) {
      if (!first) out += ',';
      out += item;
      first = false;
    }
  return out;
}
}  // namespace

bool CheckProductDescription(const ProductDescription& p, std::string& error) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"name", &p.name}, {"version", &p.version}, {"title", &p.title},
      {"base-directory", &p.baseDirectory}};
  for (const auto& [key, value] : fields) {
    const std::string why = Forbidden(*value, false);
    if (!why.empty()) {
      error = At(p, 0) + "[product] " + key + " \"" + *value + "\" contains " + why;
      return false;
    }
  }
  if (p.baseDirectory.size() > kMaxBaseDirectoryLength) {
    error = At(p, 0) + "[product] base-directory \"" + p.baseDirectory +
            "\" is longer than 3 characters (a drive root such as C:\\)";
    return false;
  }
  for (int list = 0; list < kListKindCount; ++list) {
    for (const ListEntry& e : p.lists[list]) {
      for (size_t i = 0; i < e.items.size(); ++i) {
        const std::string why = Forbidden(e.items[i], true);
        if (why.empty()) continue;
        error = At(p, e.line) + "[" + kProductLists[list].section + "] item " +
                std::to_string(i + 1) + " (" + ItemName(list, i) + ") \"" + e.items[i] +
                "\" contains " + why;
        return false;
      }
    }
  }
  if (p.packages.size() > static_cast<size_t>(kMaxPackages)) {
    error = At(p, p.packages[kMaxPackages].line) + "[package " + std::to_string(kMaxPackages) +
            "]: more than 20 packages";
    return false;
  }
  if (p.packages.empty()) {
    error = At(p, 0) + "no packages: package 0 carries the installer's support files";
    return false;
  }
  for (const ProductPackage& pkg : p.packages) {
    const std::string why = Forbidden(pkg.name, false);
    if (!why.empty()) {
      error = At(p, pkg.line) + "[package " + std::to_string(pkg.index) + "] name \"" + pkg.name +
              "\" contains " + why;
      return false;
    }
  }
  const size_t size = WriteInstallScript(p).size();
  if (size > static_cast<size_t>(kScriptBufferSize)) {
    error = At(p, 0) + "the install script would be " + std::to_string(size) +
            " bytes; it must fit in " + std::to_string(kScriptBufferSize);
    return false;
  }
  return true;
}

std::string WriteInstallScript(const ProductDescription& p) {
  std::vector<std::string> fields = {p.name, p.version, p.title, p.baseDirectory};
  for (const std::vector<ListEntry>& list : p.lists) fields.push_back(JoinList(list));
  fields.push_back(std::to_string(p.pictureWidth));
  fields.push_back(std::to_string(p.pictureHeight));
  fields.push_back(std::to_string(p.packages.size()));
  for (const ProductPackage& pkg : p.packages) fields.push_back(pkg.name);
  std::string script;
  for (size_t i = 0; i < fields.size(); ++i) script += fields[i] + (i + 1 == fields.size() ? "~" : "-");
  return script;
}
