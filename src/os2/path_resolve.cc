// Path translation.
//
// The path is first made absolute and normalised lexically ("." dropped, ".."
// pops a component and stops at the root), so "..", unlike on a host, can
// never climb out of a drive. Then each component is looked up on disk: the
// exact name first, else the first case-insensitive match in name order (so
// the answer does not depend on directory order); components that do not
// exist keep the case the caller wrote. Every existing folder on the way is
// replaced by its realpath and must stay inside the drive's real folder, which
// shuts out symlinks that point elsewhere. The final component is not
// resolved (deleting a link deletes the link), but a link there must point
// inside the drive too, and a dangling one is refused because creating a file
// through it would create the link's target.
#include "os2/path_resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "os2/core_state.h"
#include "os2/machine.h"

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool RealPath(const std::string& path, std::string& out) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return false;
  out = r;
  std::free(r);
  return true;
}

bool Inside(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The on-disk name of `name` in `dir`, or empty when there is none.
std::string FindOnDisk(const std::string& dir, const std::string& name) {
  struct stat st;
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (SameIgnoringCase(n, name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

void SplitInto(std::string_view text, std::vector<std::string>& parts) {
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != '\\' && text[j] != '/') ++j;
    std::string_view c = text.substr(i, j - i);
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!c.empty() && c != ".") {
      parts.emplace_back(c);
    }
    i = j + 1;
  }
}

}  // namespace

APIRET ResolveOs2Path(std::string_view path, ResolvedPath& out) {
  out = ResolvedPath{};
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  if (path.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;

  char drive = 0;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    drive = Upper(path[0]);
    if (drive < 'A' || drive > 'Z') return ERROR_INVALID_DRIVE;
    rest = path.substr(2);
  }
  std::string currentDir;
  {
    Os2CoreState& s = CoreState();
    CurrentMachine();  // make sure the machine (and the state's drive) is set up
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!drive) drive = s.currentDrive;
    auto it = s.currentDirs.find(drive);
    if (it != s.currentDirs.end()) currentDir = it->second;
  }
  const std::string* folder = DriveFolder(drive);
  if (!folder) return ERROR_INVALID_DRIVE;
  std::string root;
  if (!RealPath(*folder, root)) return ERROR_NOT_READY;

  std::vector<std::string> parts;
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!absolute) SplitInto(currentDir, parts);
  SplitInto(rest, parts);

  out.drive = drive;
  out.driveRoot = root;
  out.os2 = std::string(1, drive) + ":\\";
  if (parts.empty()) {
    out.host = root;
    out.isRoot = out.exists = out.parentExists = true;
    return NO_ERROR;
  }

  std::string dir = root;  // real folder that holds the next component
  bool existing = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool last = i + 1 == parts.size();
    std::string name = existing ? FindOnDisk(dir, parts[i]) : std::string();
    if (name.empty()) {
      name = parts[i];
      if (last) out.parentExists = existing;
      existing = false;
    } else if (last) {
      out.parentExists = true;
      out.exists = true;
      std::string candidate = dir + "/" + name;
      struct stat st;
      if (::lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::string real;
        if (!RealPath(candidate, real) || !Inside(root, real)) return ERROR_ACCESS_DENIED;
      }
    } else {
      std::string real;
      struct stat st;
      std::string candidate = dir + "/" + name;
      if (::stat(candidate.c_str(), &st) != 0) {
        // A dangling link in the middle: nothing below it can be reached.
        if (::lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return ERROR_ACCESS_DENIED;
        existing = false;
      } else if (!S_ISDIR(st.st_mode)) {
        existing = false;  // a file where a folder is needed: the rest does not exist
      } else {
        if (!RealPath(candidate, real) || !Inside(root, real)) return ERROR_ACCESS_DENIED;
      }
      if (existing) {
        out.os2 += name + "\\";
        out.relative += name + "/";
        dir = real;
        continue;
      }
    }
    out.os2 += name;
    out.relative += name;
    if (!last) {
      out.os2 += "\\";
      out.relative += "/";
    }
    if (last) {
      out.host = dir + "/" + name;
    } else {
      dir += "/" + name;
    }
  }
  return NO_ERROR;
}

APIRET Os2ErrorFromErrno(int error, const ResolvedPath& path) {
  switch (error) {
    case ENOENT:
      return path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
      return ERROR_ACCESS_DENIED;
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_NAME;
    default:
      return ERROR_ACCESS_DENIED;
  }
}
