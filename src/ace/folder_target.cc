// The packager's extract command and the installer's --extract option share
// this placement, so a name that one refuses the other refuses too.
#include "ace/folder_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "ace/format.h"

FolderTarget::FolderTarget(std::string folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {}

void FolderTarget::Attach(ExtractionHooks& hooks) {
  // The entry's time argument is dropped here; the file's time is set later, when the driver calls
  // the stamp hook with the same name.
  hooks.place = [this](const char* name, uint32_t attributes, uint32_t) {
    return Place(name, attributes);
  };
  hooks.stamp = [this](const char* name, uint32_t dosTime) { Stamp(name, dosTime); };
  hooks.remove = [this](const char* name) { Remove(name); };
}

// Always returns false, so a caller can return its result directly; each refusal is printed to
// stderr and counted in refused_.
bool FolderTarget::Refuse(const char* name, const char* why) {
  std::fprintf(stderr, "%s: refusing \"%s\": %s\n", prefix_.c_str(), name, why);
  ++refused_;
  return false;
}

// The host path below the folder for an archive name, or false.
bool FolderTarget::HostPath(const char* name, std::string& host, std::vector<std::string>& parts) {
  const std::string n = name;
  if (n.empty()) return Refuse(name, "empty name");
  // A leading slash or backslash, or a colon as the second character (a drive letter), counts as
  // absolute.
  if (n[0] == '\\' || n[0] == '/' || (n.size() > 1 && n[1] == ':')) return Refuse(name, "absolute name");
  std::string part;
  // The loop runs one step past the end so the last part is closed like the others. Empty and "."
  // parts are dropped, and ".." anywhere is refused: "a\\.\\b/" gives the parts a and b, and the
  // host path folder_/a/b.
  for (size_t i = 0; i <= n.size(); ++i) {
    if (i == n.size() || n[i] == '\\' || n[i] == '/') {
      if (part == "..") return Refuse(name, "climbs out of the target folder");
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += n[i];
    }
  }
  if (parts.empty()) return Refuse(name, "empty name");
  host = folder_;
  for (const std::string& p : parts) host += "/" + p;
  return true;
}

bool FolderTarget::MakeDirs(const std::vector<std::string>& parts, size_t count) {
  std::string path = folder_;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;  // a file or a link in the way
      continue;
    }
    // A mkdir that finds the path already there counts as success.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

Placement FolderTarget::Place(const char* name, uint32_t attributes) {
  std::string host;
  std::vector<std::string> parts;
  if (!HostPath(name, host, parts)) return {};
  const bool directory = attributes & kAttributeDirectory;
  // A directory entry needs all of its parts created; a file needs all but the last, which open
  // creates.
  if (!MakeDirs(parts, directory ? parts.size() : parts.size() - 1)) {
    Refuse(name, "cannot create its folder");
    return {};
  }
  if (directory) return {};
  // O_NOFOLLOW makes open fail when the last part is a link, and that failure is then refused with
  // its error text.
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    Refuse(name, std::strerror(errno));
    return {};
  }
  // Stamp and Remove receive only the archive name, so they look the host path up here; names
  // never placed are ignored.
  hostOf_[name] = host;
  lastPlaced_ = name;
  return {fd};
}

void FolderTarget::Stamp(const char* name, uint32_t t) {
  auto it = hostOf_.find(name);
  if (it == hostOf_.end()) return;
  struct tm tm = {};
  // The packed word holds, from the top down, the year counted from tm_year 80 (7 bits), month,
  // day, hour and minute, and seconds in two-second units.
  tm.tm_year = static_cast<int>(t >> 25) + 80;
  tm.tm_mon = static_cast<int>((t >> 21) & 15) - 1;
  tm.tm_mday = static_cast<int>((t >> 16) & 31);
  tm.tm_hour = static_cast<int>((t >> 11) & 31);
  tm.tm_min = static_cast<int>((t >> 5) & 63);
  tm.tm_sec = static_cast<int>(t & 31) * 2;
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  if (when == time_t(-1)) return;
  // Access and modification times both get the entry's time, read as local time.
  struct timeval times[2] = {{when, 0}, {when, 0}};
  utimes(it->second.c_str(), times);
}

void FolderTarget::Remove(const char* name) {
  auto it = hostOf_.find(name);
  if (it != hostOf_.end()) unlink(it->second.c_str());
}
