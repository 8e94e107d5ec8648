// Folder walk for the packager: the same tree always gives the same entries in
// the same order, whatever order the host file system lists them in.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pack/ace_writer.h"

uint32_t DosTimeFromUnix(int64_t unixSeconds) {
  const time_t t = time_t(unixSeconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return (0u << 25) | (1u << 21) | (1u << 16);
  const int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  if (year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(tm.tm_mon + 1) << 5 | uint32_t(tm.tm_mday);
  const uint32_t clock = uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
  return date << 16 | clock;
}

namespace {
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A link is packed only when it stays inside the folder being packed: a link
// to /etc/passwd or to a file of another project must not travel silently in
// an installer.
bool InsideRoot(const std::string& root, const std::string& target) {
  return target == root || target.rfind(root + "/", 0) == 0;
}

bool Walk(const std::string& root, const std::string& dir, const std::string& prefix,
          std::vector<AceEntryInput>& entries, std::string& error, int depth) {
  if (depth > 64) {
    error = "folder tree deeper than 64 levels at " + dir;
    return false;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) {
    error = "cannot read folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const std::string host = dir + "/" + n;
    if (n.find('\\') != std::string::npos) {
      error = "file name with a backslash cannot be archived: " + host;
      return false;
    }
    struct stat lst {};
    const bool link = lstat(host.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if (link) {
      const std::string target = RealPath(host);
      if (target.empty()) {
        error = "symbolic link " + host + " points to nothing";
        return false;
      }
      if (!InsideRoot(root, target)) {
        error = "symbolic link " + host + " points outside the folder (to " + target +
                "): copy the file in or remove the link";
        return false;
      }
    }
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) {
      error = "cannot read " + host + ": " + std::strerror(errno);
      return false;
    }
    AceEntryInput entry;
    entry.name = prefix.empty() ? n : prefix + "\\" + n;
    entry.dosTime = DosTimeFromUnix(int64_t(st.st_mtime));
    if (S_ISDIR(st.st_mode)) {
      // A linked folder inside the tree is packed under its own name
      // already; following it could also lead round in a circle.
      if (link) continue;
      entry.directory = true;
      entry.attributes = 0x10;
      entries.push_back(entry);
      if (!Walk(root, host, entry.name, entries, error, depth + 1)) return false;
    } else if (S_ISREG(st.st_mode)) {
      entry.hostPath = host;
      entry.attributes = 0x20 | ((st.st_mode & S_IWUSR) ? 0 : 0x01);
      entries.push_back(entry);
    }
  }
  return true;
}
}  // namespace

bool CollectFolder(const std::string& folder, const std::string& namePrefix,
                   std::vector<AceEntryInput>& entries, std::string& error) {
  entries.clear();
  error.clear();
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "not a folder: " + folder;
    return false;
  }
  const std::string root = RealPath(folder);
  if (root.empty()) {
    error = "cannot resolve folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  return Walk(root, folder, namePrefix, entries, error, 0);
}
