// Path translation.
//
// The path is first made absolute and normalised lexically ("." dropped, ".."
// pops a component and stops at the root), so "..", unlike on a host, can
// never climb out of a drive. Then it is looked up below the drive's folder,
// which is opened once per machine and held.
//
// The lookup never hands the kernel a path that could wander: it runs either
// as one openat2 below the drive folder with every link refused (the common
// case: the exact spelling exists and has no link in it), or, when that
// fails or the kernel lacks openat2, one component at a time with openat and
// O_NOFOLLOW from the held folder. Each component is the exact name when it
// exists, else the first case-insensitive match in name order (so the answer
// does not depend on directory order); components that do not exist keep the
// case the caller wrote. A link on the way is read and walked the same way,
// from the drive folder for an absolute target or from the link's own folder
// for a relative one; ".." in a target pops the walked folders and may not
// pop the drive folder itself, so a link never leads out. A link as the final
// component must lead to an existing place inside the drive too (a dangling
// one is refused: creating a file through it would create the link's
// target).
//
// The folder of the final component stays open in the answer, and every
// caller works through it with *at calls that do not follow the final name:
// a folder swapped for a link after the lookup cannot redirect the work.
#include "os2/path_resolve.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "os2/beneath.h"
#include "os2/core_state.h"
#include "os2/machine.h"

namespace {

constexpr int kMaxLinks = 40;  // as the host kernel allows

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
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

// --- drive folders ----------------------------------------------------------

std::mutex gRootsMutex;
std::map<char, std::shared_ptr<const DriveRoot>> gRoots;

// The drive's folder, opened at its first use. A stat of the folder's name
// tells whether the held descriptor still is that folder (a test or a user
// may have replaced it); realpath runs only when it is opened anew.
APIRET DriveRootOf(char drive, std::shared_ptr<const DriveRoot>& out) {
  const std::string* folder = DriveFolder(drive);
  if (!folder) return ERROR_INVALID_DRIVE;
  struct stat st;
  if (::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_NOT_READY;
  {
    std::lock_guard<std::mutex> lock(gRootsMutex);
    auto it = gRoots.find(drive);
    if (it != gRoots.end() && it->second->folder == *folder && it->second->dev == st.st_dev &&
        it->second->ino == st.st_ino) {
      out = it->second;
      return NO_ERROR;
    }
  }
  auto root = std::make_shared<DriveRoot>();
  root->folder = *folder;
  root->fd.reset(::open(folder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root->fd.valid()) return ERROR_NOT_READY;
  struct stat held;
  if (::fstat(root->fd.get(), &held) != 0) return ERROR_NOT_READY;
  root->dev = held.st_dev;
  root->ino = held.st_ino;
  char* real = ::realpath(folder->c_str(), nullptr);
  if (!real) return ERROR_NOT_READY;
  root->real = real;
  std::free(real);
  std::lock_guard<std::mutex> lock(gRootsMutex);
  gRoots[drive] = root;
  out = std::move(root);
  return NO_ERROR;
}

// --- the component walk -----------------------------------------------------

// Folders walked so far below the drive folder, as held descriptors.
struct Walk {
  int rootFd = -1;
  std::vector<int> dirs;            // descriptors, owned by `pool`
  std::vector<std::string> names;   // their names on disk
  std::vector<HostFd>* pool = nullptr;
  int links = 0;

  int Current() const { return dirs.empty() ? rootFd : dirs.back(); }
  int Parent() const { return dirs.size() < 2 ? rootFd : dirs[dirs.size() - 2]; }
  void Push(HostFd fd, std::string name) {
    dirs.push_back(fd.get());
    names.push_back(std::move(name));
    pool->push_back(std::move(fd));
  }
  void Pop() {
    dirs.pop_back();
    names.pop_back();
  }
  std::string Physical() const {
    std::string p;
    for (const std::string& n : names) p += "/" + n;
    return p;
  }
};

enum class Kind { kFolder, kOther, kMissing };

// Where a looked-up thing is: a pushed folder, or (kOther, kMissing) the
// folder that holds the name and the name.
struct Hit {
  Kind kind = Kind::kMissing;
  int parent = -1;
  std::string name;
};

bool ReadLinkAt(int fd, std::string& target) {
  char buf[PATH_MAX];
  ssize_t n = ::readlinkat(fd, "", buf, sizeof buf);
  if (n < 0 || n >= static_cast<ssize_t>(sizeof buf)) return false;
  target.assign(buf, static_cast<size_t>(n));
  return true;
}

APIRET FollowTarget(Walk& w, const DriveRoot& root, const std::string& target, Hit& hit);

// One exact name down from the walk's current folder; links are followed.
APIRET Step(Walk& w, const DriveRoot& root, const std::string& name, Hit& hit) {
  if (name.empty() || name == ".") {
    hit = Hit{Kind::kFolder, -1, {}};
    return NO_ERROR;
  }
  if (name == "..") {
    if (w.dirs.empty()) return ERROR_ACCESS_DENIED;  // above the drive folder
    w.Pop();
    hit = Hit{Kind::kFolder, -1, {}};
    return NO_ERROR;
  }
  HostFd fd(::openat(w.Current(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno != ENOENT && errno != ENOTDIR) return ERROR_ACCESS_DENIED;
    hit = Hit{Kind::kMissing, w.Current(), name};
    return NO_ERROR;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return ERROR_ACCESS_DENIED;
  if (S_ISDIR(st.st_mode)) {
    w.Push(std::move(fd), name);
    hit = Hit{Kind::kFolder, -1, {}};
    return NO_ERROR;
  }
  if (S_ISLNK(st.st_mode)) {
    std::string target;
    if (!ReadLinkAt(fd.get(), target)) return ERROR_ACCESS_DENIED;
    return FollowTarget(w, root, target, hit);
  }
  hit = Hit{Kind::kOther, w.Current(), name};
  return NO_ERROR;
}

// Walks a link's target from where the link is. Anything it cannot reach
// inside the drive (a way out, a missing place, a loop) is refused.
APIRET FollowTarget(Walk& w, const DriveRoot& root, const std::string& target, Hit& hit) {
  if (++w.links > kMaxLinks || target.empty()) return ERROR_ACCESS_DENIED;
  std::string_view rest = target;
  if (rest[0] == '/') {
    // An absolute target must name the drive folder or something below it,
    // by its real name or by the name the machine description gives.
    auto below = [&](const std::string& base) {
      std::string_view b = base;
      while (b.size() > 1 && b.back() == '/') b.remove_suffix(1);
      if (b == "/") return true;
      if (rest.substr(0, b.size()) != b) return false;
      if (rest.size() > b.size() && rest[b.size()] != '/') return false;
      rest.remove_prefix(b.size());
      return true;
    };
    if (!below(root.real) && !below(root.folder)) return ERROR_ACCESS_DENIED;
    w.dirs.clear();
    w.names.clear();
  }
  std::vector<std::string> parts;
  for (size_t i = 0; i <= rest.size();) {
    size_t j = rest.find('/', i);
    if (j == std::string_view::npos) j = rest.size();
    if (j > i) parts.emplace_back(rest.substr(i, j - i));
    i = j + 1;
  }
  hit = Hit{Kind::kFolder, -1, {}};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (APIRET rc = Step(w, root, parts[i], hit); rc != NO_ERROR) return rc;
    const bool last = i + 1 == parts.size();
    if (hit.kind == Kind::kMissing || (!last && hit.kind != Kind::kFolder))
      return ERROR_ACCESS_DENIED;  // dangling, or through a file
  }
  return NO_ERROR;
}

// The on-disk name of `name` in the folder, or empty when there is none;
// *st gets what is there under that name.
std::string FindOnDisk(int dirFd, const std::string& name, struct stat* st) {
  if (::fstatat(dirFd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  if (errno != ENOENT) return {};
  int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return {};
  DIR* d = ::fdopendir(listFd);
  if (!d) {
    ::close(listFd);
    return {};
  }
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    if (SameIgnoringCase(n, name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  if (!best.empty() && ::fstatat(dirFd, best.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) best.clear();
  return best;
}

// Fills the answer's final place from a link at the end of the path.
APIRET SettleFinalLink(Walk& w, const DriveRoot& root, int parentFd, const std::string& leaf,
                       FinalLink mode, ResolvedPath& out, std::string& physical) {
  int fd = ::openat(parentFd, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  HostFd link(fd);
  std::string target;
  if (!ReadLinkAt(link.get(), target)) return ERROR_ACCESS_DENIED;
  Hit hit;
  if (APIRET rc = FollowTarget(w, root, target, hit); rc != NO_ERROR) return rc;
  if (mode == FinalLink::kKeep) return NO_ERROR;
  int where;
  if (hit.kind == Kind::kFolder) {
    if (w.dirs.empty()) {
      where = w.rootFd;
      out.leaf = ".";
      physical.clear();
    } else {
      where = w.Parent();
      out.leaf = w.names.back();
      w.names.pop_back();
      physical = w.Physical() + "/" + out.leaf;
    }
  } else {
    where = hit.parent;
    out.leaf = hit.name;
    physical = w.Physical() + "/" + hit.name;
  }
  out.parent.reset(::fcntl(where, F_DUPFD_CLOEXEC, 0));
  if (!out.parent.valid()) return ERROR_ACCESS_DENIED;
  out.haveLeafStat =
      ::fstatat(out.parent.get(), out.leaf.c_str(), &out.leafStat, AT_SYMLINK_NOFOLLOW) == 0;
  return NO_ERROR;
}

// The whole parent folder in one call: the exact spelling exists and has no
// link in it. False sends the caller to the component walk.
bool FastParent(const DriveRoot& root, const std::vector<std::string>& parts, ResolvedPath& out) {
  std::string rel;
  for (size_t i = 0; i + 1 < parts.size(); ++i) rel += (i ? "/" : "") + parts[i];
  int fd = rel.empty() ? ::fcntl(root.fd.get(), F_DUPFD_CLOEXEC, 0)
                       : OpenBeneath(root.fd.get(), rel.c_str(), O_PATH | O_DIRECTORY);
  if (fd < 0) return false;
  HostFd parent(fd);
  const std::string& leaf = parts.back();
  std::string name = FindOnDisk(parent.get(), leaf, &out.leafStat);
  if (!name.empty() && S_ISLNK(out.leafStat.st_mode)) return false;  // the walk settles links
  out.exists = out.haveLeafStat = !name.empty();
  out.parentExists = true;
  out.leaf = name.empty() ? leaf : name;
  out.relative = rel.empty() ? out.leaf : rel + "/" + out.leaf;
  out.os2 += out.relative;
  for (char& c : out.os2)
    if (c == '/') c = '\\';
  out.host = root.real + "/" + out.relative;
  out.parent = std::move(parent);
  return true;
}

}  // namespace

APIRET ResolveOs2Path(std::string_view path, ResolvedPath& out, FinalLink finalLink) {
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
  std::shared_ptr<const DriveRoot> root;
  if (APIRET rc = DriveRootOf(drive, root); rc != NO_ERROR) return rc;

  std::vector<std::string> parts;
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (!absolute) SplitInto(currentDir, parts);
  SplitInto(rest, parts);

  out.drive = drive;
  out.driveRoot = root->real;
  out.root = root;
  out.os2 = std::string(1, drive) + ":\\";
  if (parts.empty()) {
    out.host = root->real;
    out.isRoot = out.exists = out.parentExists = true;
    out.leaf = ".";
    out.parent.reset(::fcntl(root->fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!out.parent.valid()) return ERROR_NOT_READY;
    out.haveLeafStat = ::fstat(out.parent.get(), &out.leafStat) == 0;
    return NO_ERROR;
  }
  if (FastParent(*root, parts, out)) return NO_ERROR;
  out.os2.resize(3);

  std::vector<HostFd> pool;
  Walk w;
  w.rootFd = root->fd.get();
  w.pool = &pool;
  bool existing = true;
  std::string trail;  // components below the last existing folder, as written
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    struct stat st;
    std::string name = existing ? FindOnDisk(w.Current(), parts[i], &st) : std::string();
    if (name.empty()) {
      name = parts[i];
      if (last) out.parentExists = existing;
      existing = false;
    } else if (last) {
      out.parentExists = true;
      out.exists = out.haveLeafStat = true;
      out.leafStat = st;
    } else {
      Hit hit;
      if (APIRET rc = Step(w, *root, name, hit); rc != NO_ERROR) return rc;
      if (hit.kind != Kind::kFolder) existing = false;  // a file where a folder is needed
    }
    out.os2 += name;
    out.relative += name;
    if (!last) {
      out.os2 += "\\";
      out.relative += "/";
      if (!existing) trail += "/" + name;
    } else {
      out.leaf = name;
    }
  }

  std::string physical = w.Physical() + trail + "/" + out.leaf;
  if (out.parentExists) {
    const int parentFd = w.Current();
    if (out.exists && S_ISLNK(out.leafStat.st_mode)) {
      Walk probe = w;  // the link's own folder stays where it is
      if (APIRET rc = SettleFinalLink(probe, *root, parentFd, out.leaf, finalLink, out, physical);
          rc != NO_ERROR)
        return rc;
    }
    if (!out.parent.valid()) out.parent.reset(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
    if (!out.parent.valid()) return ERROR_ACCESS_DENIED;
  }
  out.host = physical.empty() ? root->real : root->real + physical;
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
    case ELOOP:  // a link swapped in after the lookup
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

std::string HeldPath(const ResolvedPath& path) {
  static const bool haveProc = ::access("/proc/self/fd", X_OK) == 0;
  if (!path.parent.valid() || !haveProc) return path.host;
  return "/proc/self/fd/" + std::to_string(path.parent.get()) + "/" + path.leaf;
}
