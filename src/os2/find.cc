// Directory searches. A search reads its whole folder once, at DosFindFirst,
// and hands the entries out from that snapshot: a folder changing under a
// running search then neither repeats nor skips a name, and the host's
// readdir order (which differs between file systems) never shows through.
#include "os2/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os2/attr_store.h"
#include "os2/path_resolve.h"

namespace {

// One entry of a search's snapshot: the name as it will be reported and its status, read once in
// Collect, so that DosFindNext never queries the folder again.
struct Found {
  std::string name;
  FILESTATUS3 status{};
};

// The snapshot of one search and a cursor; next is the index of the first entry not yet handed
// out, and only Hand moves it forward.
struct Search {
  std::vector<Found> entries;
  size_t next = 0;
};

// Every open search, keyed by handle; all access goes through mutex. Numbering starts at 2 so that
// a created handle is never HDIR_SYSTEM.
struct FindState {
  std::mutex mutex;
  std::map<HDIR, Search> searches;
  HDIR nextHandle = 2;  // 1 is HDIR_SYSTEM
};

FindState& State() {
  static FindState state;
  return state;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// '*' any run, '?' one character, without regard to case.
bool NameMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  // Backtracking match: star remembers the last '*' and resume the name position it has swallowed
  // up to, so a mismatch retries with the star taking one more character. "A*.DLL" against
  // "ab.x.dll": the first '.' meets "." at index 2, then 'D' fails on 'x', so the star grows until
  // ".dll" lines up.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool AttributesMatch(ULONG entry, ULONG wanted) {
  // The MUST_HAVE_ bits sit eight places higher than the attribute bits; 0x37 keeps the five of
  // them that exist. A must-have bit is allowed as well as required. Only hidden, system and
  // directory ever exclude an entry: with MUST_HAVE_DIRECTORY alone, a plain file fails mustHave,
  // and a hidden folder is still dropped because hidden is not in mayHave.
  const ULONG mustHave = (wanted >> 8) & 0x37;
  const ULONG mayHave = (wanted & 0x37) | mustHave;
  constexpr ULONG kSpecial = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  return (entry & mustHave) == mustHave && (entry & kSpecial & ~mayHave) == 0;
}

bool StatusOf(const std::string& os2Path, FILESTATUS3& status) {
  // Status comes through DosQueryPathInfo on the full OS/2 path, so an entry whose status cannot
  // be read is dropped rather than reported half-filled.
  return DosQueryPathInfo(os2Path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

// Reads the folder and keeps the entries that match.
APIRET Collect(const char* patternText, ULONG attribute, std::vector<Found>& out) {
  std::string_view pattern(patternText);
  // Splits off the last component: "C:\ZOVA\*.DLL" gives folder "C:\ZOVA\" and pattern "*.DLL",
  // "D:*.EXE" gives "D:" and "*.EXE", and a bare "*.INI" lists ".".
  size_t cut = pattern.find_last_of("\\/");
  std::string folder;
  std::string_view namePattern;
  if (cut != std::string_view::npos) {
    folder.assign(pattern.substr(0, cut + 1));
    namePattern = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    folder.assign(pattern.substr(0, 2));
    namePattern = pattern.substr(2);
  } else {
    folder = ".";
    namePattern = pattern;
  }
  // A pattern that ends in a separator names no entries.
  if (namePattern.empty()) return ERROR_PATH_NOT_FOUND;

  ResolvedPath dir;
  // Resolve errors such as ERROR_INVALID_DRIVE are returned as they are.
  APIRET rc = ResolveOs2Path(folder, dir, FinalLink::kFollow);
  if (rc != NO_ERROR) return rc;
  if (!dir.exists || !(EffectiveAttributes(dir) & FILE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;

  std::string base = dir.os2;
  // A root's OS/2 form may already end in '\', so the separator is added only when it is missing.
  if (base.back() != '\\') base += '\\';

  auto consider = [&](const std::string& name, const std::string& os2Path) {
    // A name must fit achName together with its NUL.
    if (name.size() >= CCHMAXPATHCOMP || !NameMatches(namePattern, name)) return;
    Found f;
    f.name = name;
    if (!StatusOf(os2Path, f.status) || !AttributesMatch(f.status.attrFile, attribute)) return;
    out.push_back(std::move(f));
  };

  if (!dir.isRoot) {
    consider(".", dir.os2);
    // The text up to and including the last backslash: "C:\ZOVA" gives "C:\".
    std::string parent = dir.os2.substr(0, dir.os2.find_last_of('\\') + 1);
    consider("..", parent);
  }

  std::vector<std::string> names;
  // The folder is reopened by its leaf name under the parent descriptor held by the resolution,
  // with O_NOFOLLOW, so a folder swapped for a link since then is not listed.
  int listFd = dir.parent.valid() ? ::openat(dir.parent.get(), dir.leaf.c_str(),
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                   : -1;
  DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  // fdopendir takes over the descriptor only when it succeeds.
  if (!d && listFd >= 0) ::close(listFd);
  if (d) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (dir.isRoot && name == "EA DATA. SF") continue;  // the layer's own attribute store
      names.push_back(std::move(name));
    }
    ::closedir(d);
  } else {
    return ERROR_PATH_NOT_FOUND;
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
  });
  for (const std::string& name : names) {
    ResolvedPath entry;
    // Each name is resolved again; one that cannot be resolved (a link leading out of the drive)
    // or does not exist is skipped.
    if (ResolveOs2Path(base + name, entry) != NO_ERROR || !entry.exists) continue;
    consider(name, base + name);
  }
  return NO_ERROR;
}

// Packs entries from the search into the caller's buffer.
APIRET Hand(Search& search, void* buffer, ULONG bufferLength, ULONG* count) {
  // A null count means one entry; a count of 0 is also served as 1.
  const ULONG wanted = count ? *count : 1;
  if (count) *count = 0;
  // The cursor stays at the end, so each later call returns ERROR_NO_MORE_FILES again.
  if (search.next >= search.entries.size()) return ERROR_NO_MORE_FILES;
  auto* out = static_cast<unsigned char*>(buffer);
  ULONG used = 0, stored = 0;
  FILEFINDBUF3* previous = nullptr;
  while (stored < std::max<ULONG>(wanted, 1) && search.next < search.entries.size()) {
    const Found& f = search.entries[search.next];
    // The fixed part up to achName, the name and its NUL, rounded up to a multiple of 4 so that
    // every entry starts aligned.
    const ULONG size =
        static_cast<ULONG>((offsetof(FILEFINDBUF3, achName) + f.name.size() + 1 + 3) & ~size_t{3});
    // Entries that do not fit stay for the next call.
    if (used + size > bufferLength) break;
    auto* entry = reinterpret_cast<FILEFINDBUF3*>(out + used);
    // Zeroing leaves oNextEntryOffset at 0 in the last entry of the buffer.
    std::memset(entry, 0, size);
    entry->fdateCreation = f.status.fdateCreation;
    entry->ftimeCreation = f.status.ftimeCreation;
    entry->fdateLastAccess = f.status.fdateLastAccess;
    entry->ftimeLastAccess = f.status.ftimeLastAccess;
    entry->fdateLastWrite = f.status.fdateLastWrite;
    entry->ftimeLastWrite = f.status.ftimeLastWrite;
    entry->cbFile = f.status.cbFile;
    entry->cbFileAlloc = f.status.cbFileAlloc;
    entry->attrFile = f.status.attrFile;
    entry->cchName = static_cast<UCHAR>(f.name.size());
    std::memcpy(entry->achName, f.name.c_str(), f.name.size() + 1);
    if (previous) previous->oNextEntryOffset = static_cast<ULONG>(
        reinterpret_cast<unsigned char*>(entry) - reinterpret_cast<unsigned char*>(previous));
    previous = entry;
    used += size;
    ++stored;
    ++search.next;
  }
  // The cursor has not moved, so a retry with a larger buffer gets the same entry.
  if (stored == 0) return ERROR_BUFFER_OVERFLOW;
  if (count) *count = stored;
  return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(const char* pattern, HDIR* dir, ULONG attribute, void* buffer,
                    ULONG bufferLength, ULONG* count, ULONG level) {
  if (!pattern || !dir || !buffer) return ERROR_INVALID_PARAMETER;
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  Search search;
  // The folder is read before the lock is taken, so a slow listing does not hold up other
  // searches; a failure leaves the handle table and *dir as they were.
  APIRET rc = Collect(pattern, attribute, search.entries);
  if (rc != NO_ERROR) {
    if (count) *count = 0;
    return rc;
  }
  FindState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // HDIR_CREATE takes a fresh number and HDIR_SYSTEM may always be used again; any other value
  // must be an open search, which then restarts with the new snapshot.
  HDIR handle = *dir == HDIR_CREATE ? s.nextHandle++ : *dir;
  if (handle != HDIR_SYSTEM && *dir != HDIR_CREATE && !s.searches.count(handle))
    return ERROR_INVALID_HANDLE;
  Search& kept = s.searches[handle] = std::move(search);
  *dir = handle;
  // The search is kept before entries are handed out, so the handle stays open even when the first
  // call returns ERROR_NO_MORE_FILES or ERROR_BUFFER_OVERFLOW.
  return Hand(kept, buffer, bufferLength, count);
}

APIRET DosFindNext(HDIR dir, void* buffer, ULONG bufferLength, ULONG* count) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  FindState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.searches.find(dir);
  if (it == s.searches.end()) return ERROR_INVALID_HANDLE;
  return Hand(it->second, buffer, bufferLength, count);
}

APIRET DosFindClose(HDIR dir) {
  FindState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.searches.erase(dir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

int OpenFindCount() {
  FindState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return static_cast<int>(s.searches.size());
}

void ResetFindHandles() {
  FindState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.searches.clear();
  s.nextHandle = 2;
}
