// quivox-pack extract FILE [--package N] --to FOLDER: the installer's own
// extraction into a plain host folder. Entry names are outside input: an
// absolute name or one that climbs out of FOLDER is refused, never followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "ace/extract.h"
#include "archive_input.h"
#include "command.h"

namespace {
std::string folder;
std::map<std::string, std::string> hostOf;
int refused = 0;

bool Refuse(const char* name, const char* why) {
  std::fprintf(stderr, "quivox-pack extract: refusing \"%s\": %s\n", name, why);
  ++refused;
  return false;
}

// The host path below folder for an archive name, or false.
bool HostPath(const char* name, std::string& host, std::vector<std::string>& parts) {
  std::string n = name;
  if (n.empty()) return Refuse(name, "empty name");
  if (n[0] == '\\' || n[0] == '/' || (n.size() > 1 && n[1] == ':')) return Refuse(name, "absolute name");
  std::string part;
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
  host = folder;
  for (const std::string& p : parts) host += "/" + p;
  return true;
}

bool MakeDirs(const std::vector<std::string>& parts, size_t count) {
  std::string path = folder;
  for (size_t i = 0; i < count; ++i) {
    path += "/" + parts[i];
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;  // a file or link in the way
      continue;
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

Placement Place(const char* name, uint32_t attributes, uint32_t) {
  std::string host;
  std::vector<std::string> parts;
  if (!HostPath(name, host, parts)) return {};
  const bool directory = attributes & kAttributeDirectory;
  if (!MakeDirs(parts, directory ? parts.size() : parts.size() - 1)) {
    Refuse(name, "cannot create its folder");
    return {};
  }
  if (directory) return {};
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    Refuse(name, std::strerror(errno));
    return {};
  }
  hostOf[name] = host;
  return {fd};
}

void Stamp(const char* name, uint32_t t) {
  struct tm tm = {};
  tm.tm_year = int(t >> 25) + 80;
  tm.tm_mon = int((t >> 21) & 15) - 1;
  tm.tm_mday = int((t >> 16) & 31);
  tm.tm_hour = int((t >> 11) & 31);
  tm.tm_min = int((t >> 5) & 63);
  tm.tm_sec = int(t & 31) * 2;
  tm.tm_isdst = -1;
  time_t when = mktime(&tm);
  if (when == time_t(-1)) return;
  struct timeval times[2] = {{when, 0}, {when, 0}};
  utimes(hostOf[name].c_str(), times);
}

void Remove(const char* name) {
  auto it = hostOf.find(name);
  if (it != hostOf.end()) unlink(it->second.c_str());
}

int RunExtract(int argc, char** argv) {
  std::string file;
  int only = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--to" && i + 1 < argc) {
      folder = argv[++i];
    } else if (a == "--package" && i + 1 < argc) {
      char* end = nullptr;
      only = int(std::strtol(argv[++i], &end, 10));
      if (*end || only < 0) {
        std::fprintf(stderr, "quivox-pack extract: --package takes a package number\n");
        return 2;
      }
    } else if (file.empty() && a[0] != '-') {
      file = a;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty() || folder.empty()) {
    std::fprintf(stderr, "usage: quivox-pack extract FILE [--package N] --to FOLDER\n");
    return 2;
  }
  mkdir(folder.c_str(), 0755);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "quivox-pack extract: %s is not a folder\n", folder.c_str());
    return 1;
  }
  ArchiveInput input;
  std::string error;
  if (!OpenArchiveInput(file, input, error)) {
    std::fprintf(stderr, "quivox-pack extract: %s\n", error.c_str());
    return 1;
  }
  ExtractionHooks hooks = CaptureExtractionMessages("quivox-pack extract");
  hooks.place = Place;
  hooks.stamp = Stamp;
  hooks.remove = Remove;
  bool found = false, ok = true;
  for (const PackageRange& p : input.packages) {
    if (only >= 0 && p.number != only) continue;
    found = true;
    if (!p.problem.empty()) {
      std::fprintf(stderr, "quivox-pack extract: %s: %s\n", PackageLabel(p).c_str(), p.problem.c_str());
      ok = false;
      continue;
    }
    Extractor extractor(SelectPackage(p), hooks, kToolUserPath);
    const int before = CapturedFailures();
    const ExtractionResult r = extractor.Extract(nullptr);
    if (CapturedFailures() != before || r.status != ExtractionStatus::Ok) {
      ok = false;
    } else if (r.facts.mainHeaderOffset >= 0 && r.facts.volume != 0) {
      // The installer passes over a later volume in silence; here nothing
      // extracted must not look like success.
      std::fprintf(stderr, "quivox-pack extract: %s: volume %u, not a first volume: nothing extracted\n",
                   PackageLabel(p).c_str(), r.facts.volume);
      ok = false;
    } else if (const char* problem = WalkEndProblem(r.walkEnd)) {
      std::fprintf(stderr, "quivox-pack extract: %s: damaged after entry \"%s\": %s\n",
                   PackageLabel(p).c_str(), CurrentEntryName().c_str(), problem);
      ok = false;
    }
    std::printf("%s: %d entries\n", PackageLabel(p).c_str(), r.entries);
  }
  if (!found) {
    std::fprintf(stderr, "quivox-pack extract: %s has no package %d\n", file.c_str(), only);
    return 1;
  }
  return ok && refused == 0 ? 0 : 1;
}
}  // namespace

QUIVOX_PACK_COMMAND(extract, "extract", "extract FILE [--package N] --to FOLDER", RunExtract);
