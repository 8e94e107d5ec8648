// The object store is one small text file rewritten whole for every change:
// a new file beside it under a name of its own, flushed to disk, then
// renamed over the old one, so a crash or a full disk leaves either the old
// or the new desktop, never half of one, and says so. Values
// are written raw except control bytes and '%', which become %XX, so every
// object stays one readable block of lines.
#include "os2/wps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "os2/files.h"
#include "os2/machine.h"
#include "os2/replace_file.h"

namespace {

constexpr HOBJECT kFirstStoredHandle = 0x20000;

struct Standard {
  const char* id;
  const char* title;
  const char* className;
  const char* location;
};
// Handles follow this order: <WP_DESKTOP> gets 0x10001, <WP_OS2SYS> 0x10002, and so on. An empty
// location makes an entry a root in DesktopTree.
constexpr Standard kStandardObjects[] = {
    {"<WP_DESKTOP>", "Desktop", "WPDesktop", ""},
    {"<WP_OS2SYS>", "OS/2 System", "WPFolder", "<WP_DESKTOP>"},
    {"<WP_CONFIG>", "System Setup", "WPFolder", "<WP_OS2SYS>"},
    {"<WP_SYSTEM>", "System", "WPSystem", "<WP_CONFIG>"},
    {"<WP_PROMPTS>", "Command Prompts", "WPFolder", "<WP_OS2SYS>"},
    {"<WP_TOOLS>", "Productivity", "WPFolder", "<WP_OS2SYS>"},
    {"<WP_GAMES>", "Games", "WPFolder", "<WP_OS2SYS>"},
    {"<WP_DRIVES>", "Drives", "WPDrives", "<WP_OS2SYS>"},
    {"<WP_START>", "Startup", "WPStartup", "<WP_OS2SYS>"},
    {"<WP_INFO>", "Information", "WPFolder", "<WP_DESKTOP>"},
    {"<WP_ASSISTANCE>", "Assistance Center", "WPFolder", "<WP_DESKTOP>"},
    {"<WP_TEMPS>", "Templates", "WPTemplates", "<WP_DESKTOP>"},
    {"<WP_SHRED>", "Shredder", "WPShredder", "<WP_DESKTOP>"},
    {"<WP_NOWHERE>", "Nowhere", "WPFolder", ""},
};

constexpr const char* kKnownClasses[] = {
    "WPObject",  "WPAbstract", "WPFileSystem", "WPDataFile",  "WPFolder",
    "WPDesktop", "WPStartup",  "WPTemplates",  "WPDrives",    "WPProgram",
    "WPProgramFile", "WPCommandFile", "WPShadow", "WPSystem", "WPShredder",
    "WPUrl",     "WPUrlFolder", "WPSchemePalette", "WPFontPalette", "WPColorPalette",
};

// Serialises each load, change and save of the store within this process, so two threads cannot
// both read the old file and lose one another's object.
std::mutex storeMutex;

// Only objects of these classes can serve as a location given as an <ID>.
bool IsFolderClass(const std::string& c) {
  return c == "WPFolder" || c == "WPDesktop" || c == "WPStartup" || c == "WPTemplates" ||
         c == "WPUrlFolder";
}

// ASCII-only upper-casing. Object ids and locations are compared without case through it.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The [wps] list is split on commas and trimmed of spaces, so "A, B" yields "A" and "B". Matching
// is case-sensitive in both lists.
bool KnownClass(const std::string& name) {
  for (const char* c : kKnownClasses)
    if (name == c) return true;
  // A machine may register more classes: [wps] classes = A, B
  const auto& sections = CurrentMachine().sections;
  auto wps = sections.find("wps");
  if (wps == sections.end()) return false;
  auto list = wps->second.find("classes");
  if (list == wps->second.end()) return false;
  std::string_view rest = list->second;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == name) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// Example: "50%" followed by a newline becomes "50%25%0A". '=' stays raw because readers split
// only at the first '='.
std::string Escape(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' counts only when two hex digits of either case follow it. Anything else, such as "%G1" or
// a trailing "%4", is kept as written.
std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      int hi = HexDigit(value[i + 1]), lo = HexDigit(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// Standard objects are built afresh on every call and never written to the store.
std::vector<WpsObject> StandardObjects() {
  std::vector<WpsObject> out;
  HOBJECT handle = 0x10001;
  for (const Standard& s : kStandardObjects) {
    WpsObject o;
    o.handle = handle++;
    o.className = s.className;
    o.title = s.title;
    o.location = s.location;
    o.objectId = s.id;
    o.standard = true;
    out.push_back(std::move(o));
  }
  return out;
}

// Lenient reader: whatever the file holds, the objects that can be made out
// of it are kept and the rest is ignored.
std::vector<WpsObject> LoadStored() {
  std::vector<WpsObject> out;
  // A missing store simply means there are no stored objects yet.
  std::FILE* f = Os2Fopen(WpsStorePath(), "rb");
  if (!f) return out;
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);

  WpsObject* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    // The writer ends lines with CRLF, so the CR is dropped before parsing.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.rfind("[object ", 0) == 0 && line.back() == ']') {
      // Base 0 accepts both "131072" and "0x20000", and parsing stops at the closing ']'.
      HOBJECT handle = static_cast<HOBJECT>(std::strtoul(std::string(line.substr(8)).c_str(),
                                                         nullptr, 0));
      if (handle < kFirstStoredHandle) {
        current = nullptr;
        continue;
      }
      out.emplace_back();
      current = &out.back();
      current->handle = handle;
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    // "set " lines are checked before plain key=value lines because they also contain '='. Key and
    // value are split at the first '=' and unescaped separately.
    if (line.rfind("set ", 0) == 0) {
      std::string_view kv = line.substr(4);
      size_t e = kv.find('=');
      if (e == std::string_view::npos) continue;
      current->setup.emplace_back(Unescape(kv.substr(0, e)), Unescape(kv.substr(e + 1)));
      continue;
    }
    if (eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    std::string value = Unescape(line.substr(eq + 1));
    // Unknown keys are ignored. A repeated key keeps its last value.
    if (key == "class") current->className = value;
    else if (key == "title") current->title = value;
    else if (key == "location") current->location = value;
    else if (key == "objectid") current->objectId = value;
  }
  return out;
}

// Why the last WinCreateObject of this thread could not write the store.
thread_local std::string gLastSaveError;

// Only stored objects are written, so every handle is at least 0x20000 and fits the header buffer.
bool SaveStored(const std::vector<WpsObject>& objects) {
  std::string text = "; Workplace Shell objects of this machine, one block per object.\r\n";
  for (const WpsObject& o : objects) {
    char head[40];
    std::snprintf(head, sizeof head, "\r\n[object %lu]\r\n", static_cast<unsigned long>(o.handle));
    text += head;
    text += "class=" + Escape(o.className) + "\r\n";
    text += "title=" + Escape(o.title) + "\r\n";
    text += "location=" + Escape(o.location) + "\r\n";
    if (!o.objectId.empty()) text += "objectid=" + Escape(o.objectId) + "\r\n";
    for (const auto& [key, value] : o.setup)
      text += "set " + Escape(key) + "=" + Escape(value) + "\r\n";
  }

  std::string path = WpsStorePath();
  // Example: "C:\OS2\WPSOBJ.INI" gives "C:\OS2". A folder that already exists is fine, and any
  // real failure shows up through ReplaceFileWhole.
  std::string folder = path.substr(0, path.rfind('\\'));
  DosCreateDir(folder.c_str());  // the shell keeps its files in \OS2
  std::string why;
  if (!ReplaceFileWhole(path, text, &why)) {
    // Thread-local, so only WpsLastSaveError on the same thread sees it.
    gLastSaveError = why.empty() ? "unknown error" : why;
    return false;
  }
  return true;
}

const WpsObject* FindById(const std::vector<WpsObject>& all, const std::string& id) {
  std::string upper = Upper(id);
  for (const WpsObject& o : all)
    if (!o.objectId.empty() && Upper(o.objectId) == upper) return &o;
  return nullptr;
}

// Only drive-qualified paths count. "APPS\X" fails even if such a folder exists.
bool ExistingPath(const std::string& os2Path, bool mustBeDirectory) {
  std::string host;
  struct stat st;
  if (os2Path.size() < 2 || os2Path[1] != ':') return false;  // only full paths
  if (!HostPathOf(os2Path, host) || stat(host.c_str(), &st) != 0) return false;
  return !mustBeDirectory || S_ISDIR(st.st_mode);
}

bool LocationExists(const std::vector<WpsObject>& all, const std::string& location) {
  // An empty location is refused, so no created object can become a root.
  if (location.empty()) return false;
  if (location.front() == '<') {
    const WpsObject* folder = FindById(all, location);
    return folder && IsFolderClass(folder->className);
  }
  return ExistingPath(location, true);
}

// Items are "KEY=VALUE" separated by ';'. Keys are upper-cased and values kept verbatim; an item
// without '=' gets an empty value, and one starting with '=' is skipped. Example:
// "OBJECTID=<MY_APP>;exename=C:\X.EXE" sets objectId "<MY_APP>" and adds the setup pair
// EXENAME=C:\X.EXE.
void ParseSetup(std::string_view setup, WpsObject& o) {
  while (!setup.empty()) {
    size_t semi = setup.find(';');
    std::string_view item = setup.substr(0, semi);
    setup.remove_prefix(semi == std::string_view::npos ? setup.size() : semi + 1);
    size_t eq = item.find('=');
    if (item.empty() || eq == 0) continue;
    std::string key = Upper(item.substr(0, eq));
    std::string value(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
    if (key == "OBJECTID") {
      o.objectId = value;
      continue;
    }
    // TITLE overrides the title argument and is also kept as a setup pair. OBJECTID is never kept
    // as a pair.
    if (key == "TITLE") o.title = value;
    bool replaced = false;
    for (auto& kv : o.setup)
      if (kv.first == key) {
        kv.second = value;
        replaced = true;
      }
    // A key given again replaces the earlier value in place, so first-seen order is kept.
    if (!replaced) o.setup.emplace_back(key, value);
  }
}

// The match is exact, so callers pass upper-case keys. An absent key and an empty value both give
// "".
std::string SetupValue(const WpsObject& o, const char* key) {
  for (const auto& kv : o.setup)
    if (kv.first == key) return kv.second;
  return "";
}

// Removes an object and everything inside it, as destroying a folder does.
void RemoveWithContents(std::vector<WpsObject>& stored, HOBJECT handle) {
  // `gone` holds the upper-cased ids of removed objects. Each pass removes one object located in
  // any of them and restarts, because erase invalidates the iterator; this repeats until nothing
  // more changes. Objects placed by a host path are not reached.
  std::set<std::string> gone;
  for (auto it = stored.begin(); it != stored.end(); ++it)
    if (it->handle == handle) {
      if (!it->objectId.empty()) gone.insert(Upper(it->objectId));
      stored.erase(it);
      break;
    }
  bool changed = true;
  while (changed) {
    changed = false;
    for (auto it = stored.begin(); it != stored.end(); ++it)
      if (gone.count(Upper(it->location))) {
        if (!it->objectId.empty()) gone.insert(Upper(it->objectId));
        stored.erase(it);
        changed = true;
        break;
      }
  }
}

}  // namespace

std::string WpsStorePath() {
  return std::string(1, CurrentMachine().bootDrive) + ":\\OS2\\WPSOBJ.INI";
}

// Standard objects come first, then stored ones in file order.
std::vector<WpsObject> DesktopObjects() {
  std::lock_guard<std::mutex> hold(storeMutex);
  std::vector<WpsObject> all = StandardObjects();
  for (WpsObject& o : LoadStored()) all.push_back(std::move(o));
  return all;
}

std::string WpsLastSaveError() { return gLastSaveError; }

HOBJECT WinCreateObject(const char* className, const char* title, const char* setup,
                        const char* location, ULONG flags) {
  // Cleared first so a failure that has nothing to do with saving leaves no stale reason.
  gLastSaveError.clear();
  if (!className || !*className || !KnownClass(className)) return 0;
  std::lock_guard<std::mutex> hold(storeMutex);
  std::vector<WpsObject> standard = StandardObjects();
  std::vector<WpsObject> stored = LoadStored();
  std::vector<WpsObject> all = standard;
  all.insert(all.end(), stored.begin(), stored.end());

  WpsObject fresh;
  fresh.className = className;
  fresh.title = title ? title : "";
  fresh.location = location ? location : "";
  ParseSetup(setup ? setup : "", fresh);

  const WpsObject* existing = fresh.objectId.empty() ? nullptr : FindById(all, fresh.objectId);
  if (existing) {
    // Only the low two bits of flags select what happens to an existing id.
    ULONG mode = flags & 3;
    // Standard objects are never changed. Update mode returns the standard object's handle, and
    // every other mode returns 0.
    if (mode == CO_FAILIFEXISTS || existing->standard) {
      return mode == CO_UPDATEIFEXISTS ? existing->handle : 0;
    }
    // Update merges the new setup into the stored object. The class, title and location arguments
    // are ignored here, except a TITLE given in the setup.
    if (mode == CO_UPDATEIFEXISTS) {
      HOBJECT handle = existing->handle;
      for (WpsObject& o : stored)
        if (o.handle == handle) ParseSetup(setup ? setup : "", o);
      return SaveStored(stored) ? handle : 0;
    }
    // Any other mode replaces the object: the old one and everything inside it are removed, and
    // `all` is rebuilt so the checks below no longer see them.
    RemoveWithContents(stored, existing->handle);
    all = standard;
    all.insert(all.end(), stored.begin(), stored.end());
  }

  if (!LocationExists(all, fresh.location)) return 0;
  if (fresh.className == "WPShadow") {
    // Looked up as "SHADOWID" because ParseSetup upper-cases keys. The target may be an <ID> or a
    // full path that exists.
    std::string target = SetupValue(fresh, "SHADOWID");
    bool found = !target.empty() && (target.front() == '<' ? FindById(all, target) != nullptr
                                                           : ExistingPath(target, false));
    if (!found) return 0;
  }

  // One past the highest stored handle. With 0x20000 and 0x20005 stored, the next is 0x20006. A
  // removed top handle can therefore be given out again.
  HOBJECT next = kFirstStoredHandle;
  for (const WpsObject& o : stored)
    if (o.handle >= next) next = o.handle + 1;
  fresh.handle = next;
  stored.push_back(fresh);
  // `stored` is a local copy, so a failed save keeps nothing and returns 0.
  return SaveStored(stored) ? fresh.handle : 0;
}

std::string DesktopTree() {
  std::vector<WpsObject> all = DesktopObjects();
  std::map<std::string, std::vector<const WpsObject*>> children;  // upper location
  std::vector<const WpsObject*> roots;
  std::vector<std::string> pathFolders;
  for (const WpsObject& o : all) {
    std::string where = Upper(o.location);
    if (where.empty()) {
      roots.push_back(&o);
      continue;
    }
    if (where.front() != '<' && !children.count(where)) pathFolders.push_back(o.location);
    children[where].push_back(&o);
  }

  std::string out;
  std::set<const WpsObject*> shown;
  auto line = [&](const WpsObject& o, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += o.title.empty() ? "(untitled)" : o.title;
    out += " (" + o.className + ")";
    if (!o.objectId.empty()) out += " " + o.objectId;
    for (const auto& [key, value] : o.setup) out += " " + key + "=" + value;
    out += "\n";
  };
  auto walk = [&](auto& self, const WpsObject& o, int depth) -> void {
    // `shown` stops repeats and endless loops when objects' locations form a cycle.
    if (!shown.insert(&o).second) return;
    line(o, depth);
    // An object without an id cannot be the location of anything.
    if (o.objectId.empty()) return;
    auto it = children.find(Upper(o.objectId));
    if (it == children.end()) return;
    for (const WpsObject* child : it->second) self(self, *child, depth + 1);
  };
  for (const WpsObject* root : roots) walk(walk, *root, 0);
  // Each host-path folder becomes a header such as "[C:\APPS]" with its contents indented one
  // level.
  for (const std::string& folder : pathFolders) {
    out += "[" + folder + "]\n";
    for (const WpsObject* child : children[Upper(folder)]) walk(walk, *child, 1);
  }
  // Objects never reached, such as those inside an unknown <ID> or a cycle, are listed last as not
  // placed.
  for (const WpsObject& o : all)
    if (!shown.count(&o)) {
      out += "(not placed) ";
      line(o, 0);
    }
  return out;
}
