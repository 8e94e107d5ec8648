// Attribute and creation-time storage; the format is described in the header.
// The sidecar is small (one line per file that ever got attributes on such a
// drive), so it is read whole and rewritten through a temporary file. Both
// the sidecar and the files' extended attributes are reached through the
// folders the lookup holds open, never by a path a link could redirect.
#include "os2/attr_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "os2/pathinfo.h"

namespace {

// Where extended attributes work, the attribute byte and creation time are kept on the file
// itself, in the same text form as the sidecar's fields.
constexpr const char* kAttrName = "user.os2.attr";
constexpr const char* kCtimeName = "user.os2.ctime";
constexpr const char* kSidecarName = "EA DATA. SF";

// Set by ForceAttributeSidecar; while true, loading and saving go straight to the sidecar.
std::atomic<bool> gForceSidecar{false};
// Each sidecar change reads, modifies and rewrites the whole file; this lock keeps concurrent
// changes from dropping each other's entries.
std::mutex gSidecarMutex;

bool NoXattrSupport(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

// The year field is offset by 1980 and twosecs is doubled: year 20, month 3, day 5, hours 13,
// minutes 7, twosecs 15 give 2000-03-05 13:07:30.
std::string FormatCreation(USHORT date, USHORT time) {
  FDATE d = FdateFromUshort(date);
  FTIME t = FtimeFromUshort(time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + d.year, unsigned(d.month),
                unsigned(d.day), unsigned(t.hours), unsigned(t.minutes), 2u * t.twosecs);
  return buf;
}

bool ParseCreation(const std::string& text, USHORT& date, USHORT& time) {
  unsigned y, mo, d, h, mi, s;
  char tail;
  // The trailing %c makes any text after the seconds yield 7 conversions and fail.
  if (std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  // Years stop at 2107 because the year field holds 0 to 127 above 1980. Seconds are halved, so 59
  // is stored as twosecs 29 and reads back as 58.
  if (y < 1980 || y > 2107 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
    return false;
  FDATE fd{};
  fd.day = d & 31;
  fd.month = mo & 15;
  fd.year = (y - 1980) & 127;
  FTIME ft{};
  ft.twosecs = (s / 2) & 31;
  ft.minutes = mi & 63;
  ft.hours = h & 31;
  date = UshortFromFdate(fd);
  time = UshortFromFtime(ft);
  return true;
}

// Accepts one or two hex digits only, the form FormatAttr writes, and strtoul must consume all of
// it: 21 gives 0x21, while 1g or 123 are refused.
bool ParseAttr(const std::string& text, ULONG& attr) {
  if (text.empty() || text.size() > 2) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (*end) return false;
  attr = static_cast<ULONG>(v);
  return true;
}

std::string FormatAttr(ULONG attr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x", unsigned(attr & 0xFF));
  return buf;
}

// --- sidecar -------------------------------------------------------------

using SidecarMap = std::map<std::string, StoredOs2Info>;

SidecarMap ParseSidecar(const std::string& text) {
  SidecarMap map;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // "<attr> <date> <time> <path>"; damaged lines are skipped.
    std::istringstream ls(line);
    std::string attr, date, time;
    if (!(ls >> attr >> date >> time)) continue;
    // Exactly one space follows the time; everything after it, spaces included, is the path.
    if (ls.get() != ' ') continue;
    std::string rel;
    std::getline(ls, rel);
    if (rel.empty()) continue;
    StoredOs2Info info;
    if (attr != "-") info.hasAttr = ParseAttr(attr, info.attr);
    if (date != "-")
      info.hasCreation = ParseCreation(date + " " + time, info.creationDate, info.creationTime);
    // A line whose fields are both absent or unparsable is dropped, and a later line for the same
    // path replaces an earlier one.
    if (info.hasAttr || info.hasCreation) map[rel] = info;
  }
  return map;
}

bool SidecarExists(const ResolvedPath& p) {
  struct stat st;
  return p.RootFd() >= 0 && ::fstatat(p.RootFd(), kSidecarName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A missing or unopenable sidecar reads as an empty map. A read error other than EINTR keeps the
// bytes read so far.
SidecarMap ReadSidecar(const ResolvedPath& p) {
  if (p.RootFd() < 0) return {};
  int fd = ::openat(p.RootFd(), kSidecarName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[8192];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ParseSidecar(text);
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

// Entries are written in map order, so paths come out sorted. Absent fields are written as - or -
// -, which ParseSidecar reads back as absent.
bool WriteSidecar(const ResolvedPath& p, const SidecarMap& map) {
  if (p.RootFd() < 0) return false;
  std::ostringstream out;
  for (const auto& [rel, info] : map) {
    out << (info.hasAttr ? FormatAttr(info.attr) : std::string("-")) << ' '
        << (info.hasCreation ? FormatCreation(info.creationDate, info.creationTime)
                             : std::string("- -"))
        << ' ' << rel << '\n';
  }
  // The text goes to a side file that then replaces the sidecar by rename, so a reader sees the
  // old file or the new one whole. After a failed write or close, the side file is removed.
  const std::string tmp = std::string(kSidecarName) + ".new";
  int fd = ::openat(p.RootFd(), tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                    0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, out.str());
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlinkat(p.RootFd(), tmp.c_str(), 0);
    return false;
  }
  return ::renameat(p.RootFd(), tmp.c_str(), p.RootFd(), kSidecarName) == 0;
}

bool UseSidecar() { return gForceSidecar.load(); }

// False when the file has no such value; *unsupported when the file system
// keeps no extended attributes at all.
bool ReadXattr(const std::string& held, const char* name, std::string& out, bool* unsupported) {
  char buf[64];
  // lgetxattr reads the link itself, not its target. A value longer than 64 bytes fails and reads
  // as absent without marking unsupported.
  ssize_t n = ::lgetxattr(held.c_str(), name, buf, sizeof buf);
  if (n < 0) {
    if (NoXattrSupport(errno)) *unsupported = true;
    return false;
  }
  out.assign(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

void ForceAttributeSidecar(bool force) { gForceSidecar.store(force); }

namespace {

StoredOs2Info LoadFromSidecar(const ResolvedPath& p) {
  if (p.relative.empty()) return {};
  std::lock_guard<std::mutex> lock(gSidecarMutex);
  SidecarMap map = ReadSidecar(p);
  auto it = map.find(p.relative);
  return it == map.end() ? StoredOs2Info{} : it->second;
}

bool SaveToSidecar(const ResolvedPath& p, const StoredOs2Info& info) {
  // A path with a newline is refused, because each entry is one line. An info with neither field
  // removes the entry instead.
  if (p.relative.empty() || p.relative.find('\n') != std::string::npos) return false;
  std::lock_guard<std::mutex> lock(gSidecarMutex);
  SidecarMap map = ReadSidecar(p);
  if (info.hasAttr || info.hasCreation)
    map[p.relative] = info;
  else
    map.erase(p.relative);
  return WriteSidecar(p, map);
}

}  // namespace

// The creation time is read only for StoredPart::kAll. If the first read finds no extended
// attribute support, the whole answer comes from the sidecar.
StoredOs2Info LoadStoredInfo(const ResolvedPath& p, StoredPart part) {
  if (UseSidecar()) return LoadFromSidecar(p);
  StoredOs2Info info;
  const std::string held = HeldPath(p);
  bool unsupported = false;
  std::string text;
  if (ReadXattr(held, kAttrName, text, &unsupported)) info.hasAttr = ParseAttr(text, info.attr);
  if (unsupported) return LoadFromSidecar(p);
  if (part == StoredPart::kAll && ReadXattr(held, kCtimeName, text, &unsupported))
    info.hasCreation = ParseCreation(text, info.creationDate, info.creationTime);
  return info;
}

bool SaveStoredInfo(const ResolvedPath& p, const StoredOs2Info& info) {
  if (UseSidecar()) return SaveToSidecar(p, info);
  const std::string held = HeldPath(p);
  bool unsupported = false;
  // Sets a present value or removes an absent one; removing a value the file never had (ENODATA)
  // still succeeds.
  auto put = [&](const char* name, bool has, const std::string& value) {
    int r = has ? ::lsetxattr(held.c_str(), name, value.data(), value.size(), 0)
                : ::lremovexattr(held.c_str(), name);
    if (r == 0 || (!has && errno == ENODATA)) return true;
    if (NoXattrSupport(errno)) unsupported = true;
    return false;
  };
  bool ok = put(kAttrName, info.hasAttr, FormatAttr(info.attr));
  // With no extended attribute support nothing was written here, so both fields go to the sidecar.
  if (unsupported) return SaveToSidecar(p, info);
  ok = put(kCtimeName, info.hasCreation, FormatCreation(info.creationDate, info.creationTime)) && ok;
  return ok;
}

void ForgetStoredInfo(const ResolvedPath& p) {
  // Where extended attributes work the values died with the file; only look
  // at a sidecar that actually exists.
  if (!gForceSidecar.load() && !SidecarExists(p)) return;
  if (p.relative.empty()) return;
  std::lock_guard<std::mutex> lock(gSidecarMutex);
  SidecarMap map = ReadSidecar(p);
  // The slash in the prefix matters: for a/b, entries a/b and a/b/c are removed but a/bc stays.
  std::string prefix = p.relative + "/";
  bool changed = false;
  for (auto it = map.begin(); it != map.end();) {
    if (it->first == p.relative || it->first.compare(0, prefix.size(), prefix) == 0) {
      it = map.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (changed) WriteSidecar(p, map);
}

void MoveStoredInfo(const ResolvedPath& from, const ResolvedPath& to) {
  // Only sidecar entries move; extended attributes stay on the renamed file itself.
  if (!SidecarExists(from)) return;
  if (from.relative.empty() || to.relative.empty()) return;
  std::lock_guard<std::mutex> lock(gSidecarMutex);
  SidecarMap map = ReadSidecar(from);
  SidecarMap moved;
  std::string prefix = from.relative + "/";
  // Example: moving a to b/c turns entries a and a/x into b/c and b/c/x.
  for (auto it = map.begin(); it != map.end();) {
    if (it->first == from.relative) {
      moved[to.relative] = it->second;
      it = map.erase(it);
    } else if (it->first.compare(0, prefix.size(), prefix) == 0) {
      moved[to.relative + "/" + it->first.substr(prefix.size())] = it->second;
      it = map.erase(it);
    } else {
      ++it;
    }
  }
  if (moved.empty()) return;
  // The same drive root means one sidecar, written once with the renamed keys. Otherwise the
  // source is rewritten without them before the target is read, extended and written.
  if (from.driveRoot == to.driveRoot) {
    for (auto& [k, v] : moved) map[k] = v;
    WriteSidecar(from, map);
  } else {
    WriteSidecar(from, map);
    SidecarMap target = ReadSidecar(to);
    for (auto& [k, v] : moved) target[k] = v;
    WriteSidecar(to, target);
  }
}

// fstatat follows links here; a path that cannot be stat'ed counts as FILE_NORMAL.
ULONG EffectiveAttributes(const ResolvedPath& p) {
  struct stat st;
  if (!p.parent.valid() || ::fstatat(p.parent.get(), p.leaf.c_str(), &st, 0) != 0)
    return FILE_NORMAL;
  return EffectiveAttributes(p, st, LoadStoredInfo(p));
}

// Stored attributes keep only read-only, hidden, system and archived. Without stored attributes, a
// non-directory lacking the owner write bit is read-only. The directory bit always comes from
// stat.
ULONG EffectiveAttributes(const ResolvedPath&, const struct stat& st, const StoredOs2Info& info) {
  ULONG attr;
  if (info.hasAttr) {
    attr = info.attr & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  } else {
    attr = (!S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) ? FILE_READONLY : FILE_NORMAL;
  }
  if (S_ISDIR(st.st_mode)) attr |= FILE_DIRECTORY;
  return attr;
}
