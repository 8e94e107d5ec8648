// Checking a product description against what the install script can carry,
// and writing the script.
//
// The script has no escaping: "-" ends a field, "~" ends the script and ","
// separates list items, so none of them may appear inside a value. The
// installer's tables are fixed (three characters of base directory, twenty
// packages, 32384 bytes of script), and it refuses a script that does not
// fit them; refusing here, with the entry, the character and a way round
// named, is kinder.
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "pack/product_description.h"
#include "payload/install_script.h"

namespace {
// Turns a line of zero or less into 1, so an entry whose line was never set is reported as
// "FILE:1: " rather than "FILE:0: ".
std::string At(const ProductDescription& p, int line) {
  return p.file + ":" + std::to_string(line > 0 ? line : 1) + ": ";
}

// What kind of value is checked decides which way round can be offered.
enum class ValueKind { kText, kPath, kSetup, kConfigLine };

// Walks the "|"-separated items text of the list. Each step drops everything up to and including
// the next "|" and the blank after it, then keeps the text up to the next " |". For "title | icon
// file | location", item 1 gives "icon file", and the last item keeps the whole rest.
std::string ItemName(int list, size_t item) {
  std::string names = kProductLists[list].items;
  for (size_t i = 0; i < item; ++i) names = names.substr(names.find('|') + 2);
  return names.substr(0, names.find(" |"));
}

// The kind is chosen by the item's name in kProductLists, so it follows those names. A config-line
// item that is not named as a path or setup string is checked as a config line.
ValueKind KindOfItem(int list, size_t item) {
  const std::string name = ItemName(list, item);
  if (name == "setup string") return ValueKind::kSetup;
  if (name == "program file" || name == "icon file" || name == "target" || name == "value")
    return ValueKind::kPath;
  if (list == kConfigLines) return ValueKind::kConfigLine;
  return ValueKind::kText;
}

// Empty when the text can be a script field (or a list item, with commas);
// else which character, why, and what to do instead.
std::string Forbidden(const std::string& text, bool listItem, ValueKind kind) {
  // Characters are checked in order and the first offending one decides the message, so only one
  // problem per value is reported.
  for (unsigned char c : text) {
    if (c == '-') {
      std::string why = "a \"-\": the install script ends a field at every \"-\" and has no escape";
      if (kind == ValueKind::kPath) why += "; rename the file or folder without it";
      else if (kind == ValueKind::kText) why += "; write a blank, \"/\" or \".\" instead";
      return why;
    }
    if (c == '~') {
      std::string why = "a \"~\": it ends the install script, which has no escape";
      if (kind == ValueKind::kPath) why += "; give the file's long name instead of its short 8.3 form";
      return why;
    }
    // Commas matter only in list items, because JoinList joins items with commas. Top-level fields
    // such as the title may hold them.
    if (c == ',' && listItem) {
      std::string why = "a \",\": the installer splits list items at every comma";
      if (kind == ValueKind::kSetup)
        why += "; separate setup keys with \";\" (a key whose own value needs a comma, such as "
               "ICONPOS=x,y, cannot be carried: leave it out)";
      else if (kind == ValueKind::kConfigLine)
        why += "; a statement that needs a comma must be added by the product's own setup program";
      else if (kind == ValueKind::kPath)
        why += "; rename the file or folder without it";
      else
        why += "; write \";\" or \" /\" instead";
      return why;
    }
    // Covers bytes below 0x20 and DEL. Bytes of 0x80 and above pass.
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return std::string("a control character (") + hex + "), which no script field can hold";
    }
  }
  return std::string();
}

// Needs exactly three characters: a letter, a colon and a backslash, such as "C:\". "C:" or "C:\X"
// fail.
bool IsDriveRoot(const std::string& base) {
  return base.size() == 3 && std::isalpha(static_cast<unsigned char>(base[0])) && base[1] == ':' &&
         base[2] == '\\';
}

// Entry boundaries are not marked. Two entries of two items each give "a,b,c,d", the same text as
// one entry of four items.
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

// Falls back to the [product] heading's line when the key has no line of its own.
int ProductKeyLine(const ProductDescription& p, const std::string& key) {
  const auto it = p.keyLines.find(key);
  return it != p.keyLines.end() ? it->second : p.productLine;
}

bool CheckProductDescription(const ProductDescription& p, std::string& error) {
  const std::pair<const char*, const std::string*> fields[] = {
      {"name", &p.name}, {"version", &p.version}, {"title", &p.title},
      {"base-directory", &p.baseDirectory}};
  // The base directory is checked for forbidden characters before the drive-root test, so a "-" in
  // it is reported as a character problem.
  for (const auto& [key, value] : fields) {
    const std::string why = Forbidden(*value, false, ValueKind::kText);
    if (!why.empty()) {
      error = At(p, ProductKeyLine(p, key)) + "[product] " + key + " \"" + *value + "\" contains " + why;
      return false;
    }
  }
  if (!IsDriveRoot(p.baseDirectory)) {
    error = At(p, ProductKeyLine(p, "base-directory")) + "[product] base-directory \"" +
            p.baseDirectory +
            "\" is not a drive root: write a drive letter, a colon and a backslash, such as C:\\ "
            "(the installer puts the boot drive's letter in place of the first character and "
            "places the product's system files below it)";
    return false;
  }
  // Messages number items from 1 and name them with ItemName. Lists, entries and items are checked
  // in order, and checking stops at the first bad item.
  for (int list = 0; list < kListKindCount; ++list) {
    for (const ListEntry& e : p.lists[list]) {
      for (size_t i = 0; i < e.items.size(); ++i) {
        const std::string why = Forbidden(e.items[i], true, KindOfItem(list, i));
        if (why.empty()) continue;
        error = At(p, e.line) + "[" + kProductLists[list].section + "] item " +
                std::to_string(i + 1) + " (" + ItemName(list, i) + ") \"" + e.items[i] +
                "\" contains " + why;
        return false;
      }
    }
  }
  // Points at the line of the first package that does not fit, the one at position kMaxPackages.
  if (p.packages.size() > static_cast<size_t>(kMaxPackages)) {
    error = At(p, p.packages[kMaxPackages].line) + "[package " + std::to_string(kMaxPackages) +
            "]: more than 20 packages";
    return false;
  }
  // Runs only after the upper limit, so an empty package list is refused with the product
  // heading's line.
  if (p.packages.empty()) {
    error = At(p, p.productLine) + "no packages: package 0 carries the installer's support files";
    return false;
  }
  for (const ProductPackage& pkg : p.packages) {
    const std::string why = Forbidden(pkg.name, false, ValueKind::kText);
    if (!why.empty()) {
      error = At(p, pkg.nameLine) + "[package " + std::to_string(pkg.index) + "] name \"" + pkg.name +
              "\" contains " + why;
      return false;
    }
  }
  // Builds the whole script just to measure it. This runs last, once every value is known to be
  // carried as written.
  const size_t size = WriteInstallScript(p).size();
  if (size > static_cast<size_t>(kScriptBufferSize)) {
    error = At(p, p.productLine) + "the install script would be " + std::to_string(size) +
            " bytes; it must fit in " + std::to_string(kScriptBufferSize) +
            " (shorten titles, setup strings or lists)";
    return false;
  }
  return true;
}

// Field order is four product fields, the seven lists, width, height, package count, then one name
// per package. With one package that makes 15 fields: 14 end with "-" and the last ends with "~".
std::string WriteInstallScript(const ProductDescription& p) {
  std::vector<std::string> fields = {p.name, p.version, p.title, p.baseDirectory};
  for (const std::vector<ListEntry>& list : p.lists) fields.push_back(JoinList(list));
  fields.push_back(std::to_string(p.pictureWidth));
  fields.push_back(std::to_string(p.pictureHeight));
  // The count written is the number of packages, not a stored value, so it always matches the
  // names that follow.
  fields.push_back(std::to_string(p.packages.size()));
  for (const ProductPackage& pkg : p.packages) fields.push_back(pkg.name);
  std::string script;
  for (size_t i = 0; i < fields.size(); ++i) script += fields[i] + (i + 1 == fields.size() ? "~" : "-");
  return script;
}
