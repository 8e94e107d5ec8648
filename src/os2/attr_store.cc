// Attribute and creation-time storage; the format is described in the header.
// The sidecar is small (one line per file that ever got attributes on such a
// drive), so it is read whole and rewritten through a temporary file.
#include "os2/attr_store.h"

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

constexpr const char* kAttrName = "user.os2.attr";
constexpr const char* kCtimeName = "user.os2.ctime";
constexpr const char* kSidecarName = "EA DATA. SF";

std::atomic<bool> gForceSidecar{false};
std::mutex gSidecarMutex;

bool NoXattrSupport(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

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
  if (std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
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

std::string SidecarPath(const ResolvedPath& p) { return p.driveRoot + "/" + kSidecarName; }

SidecarMap ReadSidecar(const std::string& file) {
  SidecarMap map;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // "<attr> <date> <time> <path>"; damaged lines are skipped.
    std::istringstream ls(line);
    std::string attr, date, time;
    if (!(ls >> attr >> date >> time)) continue;
    if (ls.get() != ' ') continue;
    std::string rel;
    std::getline(ls, rel);
    if (rel.empty()) continue;
    StoredOs2Info info;
    if (attr != "-") info.hasAttr = ParseAttr(attr, info.attr);
    if (date != "-")
      info.hasCreation = ParseCreation(date + " " + time, info.creationDate, info.creationTime);
    if (info.hasAttr || info.hasCreation) map[rel] = info;
  }
  return map;
}

bool WriteSidecar(const std::string& file, const SidecarMap& map) {
  std::string tmp = file + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& [rel, info] : map) {
      out << (info.hasAttr ? FormatAttr(info.attr) : std::string("-")) << ' '
          << (info.hasCreation ? FormatCreation(info.creationDate, info.creationTime)
                               : std::string("- -"))
          << ' ' << rel << '\n';
    }
    out.flush();
    if (!out) {
      ::unlink(tmp.c_str());
      return false;
    }
  }
  return ::rename(tmp.c_str(), file.c_str()) == 0;
}

bool UseSidecar(const ResolvedPath& p) {
  if (gForceSidecar.load()) return true;
  char probe[4];
  if (::lgetxattr(p.host.c_str(), kAttrName, probe, sizeof probe) < 0 && NoXattrSupport(errno))
    return true;
  return false;
}

bool ReadXattr(const std::string& host, const char* name, std::string& out) {
  char buf[64];
  ssize_t n = ::getxattr(host.c_str(), name, buf, sizeof buf);
  if (n < 0) return false;
  out.assign(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace

void ForceAttributeSidecar(bool force) { gForceSidecar.store(force); }

StoredOs2Info LoadStoredInfo(const ResolvedPath& p) {
  StoredOs2Info info;
  if (UseSidecar(p)) {
    if (p.relative.empty()) return info;
    std::lock_guard<std::mutex> lock(gSidecarMutex);
    SidecarMap map = ReadSidecar(SidecarPath(p));
    auto it = map.find(p.relative);
    return it == map.end() ? info : it->second;
  }
  std::string text;
  if (ReadXattr(p.host, kAttrName, text)) info.hasAttr = ParseAttr(text, info.attr);
  if (ReadXattr(p.host, kCtimeName, text))
    info.hasCreation = ParseCreation(text, info.creationDate, info.creationTime);
  return info;
}

bool SaveStoredInfo(const ResolvedPath& p, const StoredOs2Info& info) {
  if (UseSidecar(p)) {
    if (p.relative.empty() || p.relative.find('\n') != std::string::npos) return false;
    std::lock_guard<std::mutex> lock(gSidecarMutex);
    std::string file = SidecarPath(p);
    SidecarMap map = ReadSidecar(file);
    if (info.hasAttr || info.hasCreation)
      map[p.relative] = info;
    else
      map.erase(p.relative);
    return WriteSidecar(file, map);
  }
  auto put = [&](const char* name, bool has, const std::string& value) {
    if (has) return ::setxattr(p.host.c_str(), name, value.data(), value.size(), 0) == 0;
    return ::removexattr(p.host.c_str(), name) == 0 || errno == ENODATA;
  };
  bool ok = put(kAttrName, info.hasAttr, FormatAttr(info.attr));
  ok = put(kCtimeName, info.hasCreation, FormatCreation(info.creationDate, info.creationTime)) && ok;
  return ok;
}

void ForgetStoredInfo(const ResolvedPath& p) {
  if (!gForceSidecar.load()) {
    // Where extended attributes work the values died with the file; only
    // look at a sidecar that actually exists.
    struct stat st;
    if (::stat(SidecarPath(p).c_str(), &st) != 0) return;
  }
  if (p.relative.empty()) return;
  std::lock_guard<std::mutex> lock(gSidecarMutex);
  std::string file = SidecarPath(p);
  SidecarMap map = ReadSidecar(file);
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
  if (changed) WriteSidecar(file, map);
}

void MoveStoredInfo(const ResolvedPath& from, const ResolvedPath& to) {
  struct stat st;
  if (::stat(SidecarPath(from).c_str(), &st) != 0) return;
  if (from.relative.empty() || to.relative.empty()) return;
  std::lock_guard<std::mutex> lock(gSidecarMutex);
  std::string file = SidecarPath(from);
  SidecarMap map = ReadSidecar(file);
  SidecarMap moved;
  std::string prefix = from.relative + "/";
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
  if (from.driveRoot == to.driveRoot) {
    for (auto& [k, v] : moved) map[k] = v;
    WriteSidecar(file, map);
  } else {
    WriteSidecar(file, map);
    std::string other = SidecarPath(to);
    SidecarMap target = ReadSidecar(other);
    for (auto& [k, v] : moved) target[k] = v;
    WriteSidecar(other, target);
  }
}

ULONG EffectiveAttributes(const ResolvedPath& p) {
  struct stat st;
  if (::stat(p.host.c_str(), &st) != 0) return FILE_NORMAL;
  StoredOs2Info info = LoadStoredInfo(p);
  ULONG attr;
  if (info.hasAttr) {
    attr = info.attr & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
  } else {
    attr = (!S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) ? FILE_READONLY : FILE_NORMAL;
  }
  if (S_ISDIR(st.st_mode)) attr |= FILE_DIRECTORY;
  return attr;
}
