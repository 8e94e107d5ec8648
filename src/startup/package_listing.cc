// The one place where these options meet the extraction code: the payload
// walk and the placement, stamp and remove hooks of the extraction driver,
// as the packager's list, test and extract commands use them. When the
// extractor becomes an object, only this file changes.
#include "startup/package_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <map>
#include <vector>

#include "ace/extract.h"
#include "ace/reader.h"
#include "payload/install_script.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace {

struct PackagePlace {
  int number = 0;
  int32_t start = 0, length = 0, filesTotal = 0;
  std::string problem;
};

int failures = 0;
std::string entryName;
std::string folder;
std::map<std::string, std::string> hostOf;
int refused = 0;
std::string lastPlaced;  // the current entry's file, when one was opened
void Remove(const char* name);

std::string Decoded(const char* encoded) {
  char* text = DecodeMarkerPrefix(encoded);
  std::string s = text;
  delete[] text;
  return s;
}

void OnMessage(const char* text) {
  ++failures;
  std::string t = text;
  while (!t.empty() && t.front() == '\n') t.erase(0, 1);
  while (!t.empty() && t.back() == '\n') t.pop_back();
  std::fprintf(stderr, "quivox: %s%s%s\n", entryName.c_str(), entryName.empty() ? "" : ": ", t.c_str());
  // A damaged entry leaves no file behind that looks like a good one.
  if (!lastPlaced.empty()) Remove(lastPlaced.c_str());
}

void OnDiagnostic(Diagnostic kind, const char* text) {
  if (kind == Diagnostic::Entry) {
    entryName = text;
    lastPlaced.clear();
  }
}

// Opens the own file as the PayloadStream and finds the packages.
bool OpenPayload(const std::string& ownFile, std::vector<PackagePlace>* packages) {
  std::FILE* f = std::fopen(ownFile.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "quivox: %s cannot be opened\n", ownFile.c_str());
    return false;
  }
  PayloadStream = f;
  if (FindMarker(Decoded(kEncodedHeaderPrefix).c_str()) < 0) {
    std::fprintf(stderr, "quivox: %s carries no payload\n", ownFile.c_str());
    return false;
  }
  ResetInstallScript();
  if (LoadInstallScript() == 0) {
    std::fprintf(stderr, "quivox: the install script is incomplete\n");
    return false;
  }
  const std::string prefix = Decoded(kEncodedPackagePrefix);
  for (int n = 0; n < InstallScript.PackageCount && n < kMaxPackages; ++n) {
    PackagePlace p;
    p.number = n;
    if (FindMarker((prefix + std::to_string(n)).c_str()) < 0) {
      p.problem = "package marker missing";
    } else {
      LocatePackageArchive(n);
      p.start = ArchiveStart;
      p.length = ArchiveLength;
      p.filesTotal = FilesTotal;
    }
    packages->push_back(p);
  }
  // Entry names keep their stored first folder: there is no destination.
  SetVariable("%USERPATH%", "USERDIR");
  ExtractMessageHook = OnMessage;
  DiagnosticOutput = OnDiagnostic;
  return true;
}

void Select(const PackagePlace& p) {
  ArchiveStart = p.start;
  ArchiveLength = p.length;
  FilesTotal = p.filesTotal;
  FilesDone = 0;
  InstallState = 1;
  AbortReason = 0;
  ResetExtractor();
  entryName.clear();
}

const char* WalkEndProblem() {
  switch (LastHeaderEnd) {
    case HeaderEnd::CleanEnd: return nullptr;
    case HeaderEnd::Truncated: return "archive truncated";
    case HeaderEnd::BadCrc: return "header CRC mismatch";
    case HeaderEnd::Broken: return "header too short for its fields";
    case HeaderEnd::None: break;
  }
  return "walk ended before the archive's end";
}

// Runs the extraction over every package; false when any is damaged.
bool ExtractAll(const std::vector<PackagePlace>& packages, const char* verb) {
  bool allOk = true;
  for (const PackagePlace& p : packages) {
    const std::string label = "package " + std::to_string(p.number);
    bool ok = p.problem.empty();
    if (!ok) {
      std::fprintf(stderr, "quivox: %s: %s\n", label.c_str(), p.problem.c_str());
    } else {
      Select(p);
      const int before = failures;
      ExtractPackage(nullptr, 2);
      ok = failures == before && ExtractError == 0;
      if (ok && Archive.mainHeaderOffset >= 0 && Archive.volume != 0) {
        std::fprintf(stderr, "quivox: %s: not a first volume\n", label.c_str());
        ok = false;
      } else if (ok) {
        if (const char* problem = WalkEndProblem()) {
          std::fprintf(stderr, "quivox: %s: damaged after entry \"%s\": %s\n", label.c_str(),
                       entryName.c_str(), problem);
          ok = false;
        } else if (p.filesTotal >= 0 && p.filesTotal != FilesDone) {
          std::fprintf(stderr, "quivox: %s: the record announces %d files, the archive holds %d\n",
                       label.c_str(), p.filesTotal, FilesDone);
          ok = false;
        }
      } else if (!entryName.empty()) {
        std::fprintf(stderr, "quivox: %s: damaged entry \"%s\"\n", label.c_str(), entryName.c_str());
      }
    }
    std::printf("%s: %d entries %s\n", label.c_str(), FilesDone, ok ? verb : "DAMAGED");
    allOk = allOk && ok;
  }
  return allOk;
}

int Discard(const char*, uint32_t attributes, uint32_t) {
  if (attributes & 0x10) return -1;
  return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

bool Refuse(const char* name, const char* why) {
  std::fprintf(stderr, "quivox: --extract: refusing \"%s\": %s\n", name, why);
  ++refused;
  return false;
}

bool HostPath(const char* name, std::string& host, std::vector<std::string>& parts) {
  const std::string n = name;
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
      if (!S_ISDIR(st.st_mode)) return false;  // a file or a link in the way
      continue;
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

int Place(const char* name, uint32_t attributes, uint32_t) {
  std::string host;
  std::vector<std::string> parts;
  if (!HostPath(name, host, parts)) return -1;
  const bool directory = attributes & 0x10;
  if (!MakeDirs(parts, directory ? parts.size() : parts.size() - 1)) {
    Refuse(name, "cannot create its folder");
    return -1;
  }
  if (directory) return -1;
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    Refuse(name, std::strerror(errno));
    return -1;
  }
  hostOf[name] = host;
  lastPlaced = name;
  return fd;
}

void Stamp(const char* name, uint32_t t) {
  struct tm tm = {};
  tm.tm_year = static_cast<int>(t >> 25) + 80;
  tm.tm_mon = static_cast<int>((t >> 21) & 15) - 1;
  tm.tm_mday = static_cast<int>((t >> 16) & 31);
  tm.tm_hour = static_cast<int>((t >> 11) & 31);
  tm.tm_min = static_cast<int>((t >> 5) & 63);
  tm.tm_sec = static_cast<int>(t & 31) * 2;
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  if (when == time_t(-1)) return;
  struct timeval times[2] = {{when, 0}, {when, 0}};
  utimes(hostOf[name].c_str(), times);
}

void Remove(const char* name) {
  auto it = hostOf.find(name);
  if (it != hostOf.end()) unlink(it->second.c_str());
}

}  // namespace

int ExitCodeOf(PackageCommandResult result) {
  switch (result) {
    case PackageCommandResult::Ok: return 0;
    case PackageCommandResult::Damaged: return 1;
    case PackageCommandResult::NoPayload: return 2;
  }
  return 1;
}

PackageCommandResult PrintVersion(const std::string& ownFile, const char* installerVersion) {
  std::vector<PackagePlace> packages;
  if (!OpenPayload(ownFile, &packages)) return PackageCommandResult::NoPayload;
  std::printf("%s %s\ninstaller: quivox %s\n", InstallScript.ProductName.c_str(),
              InstallScript.ProductVersion.c_str(), installerVersion);
  return PackageCommandResult::Ok;
}

PackageCommandResult ListPackages(const std::string& ownFile) {
  std::vector<PackagePlace> packages;
  if (!OpenPayload(ownFile, &packages)) return PackageCommandResult::NoPayload;
  bool ok = true;
  for (const PackagePlace& p : packages) {
    const std::string label = "package " + std::to_string(p.number);
    const std::string name = p.number < kMaxPackages ? Packages[p.number].name : "";
    if (!p.problem.empty()) {
      std::printf("%s: damaged: %s\n", label.c_str(), p.problem.c_str());
      ok = false;
      continue;
    }
    std::printf("%s (%s): %d files\n", label.c_str(), name.c_str(), p.filesTotal);
    Select(p);
    if (!FindMainHeader()) {
      std::printf("  damaged: no archive\n");
      ok = false;
      continue;
    }
    uint64_t total = 0;
    while (ReadHeader(true)) {
      const AceHeader& h = CurrentHeader;
      if (h.type != 1) continue;
      const ByteView n = HeaderName();
      const bool directory = h.file.attributes & 0x10;
      std::printf("  %10u  %.*s%s\n", h.file.unpackedSize, static_cast<int>(n.size),
                  reinterpret_cast<const char*>(n.data), directory ? "\\" : "");
      total += h.file.unpackedSize;
    }
    std::printf("  %10llu  bytes in all\n", static_cast<unsigned long long>(total));
    if (const char* problem = WalkEndProblem()) {
      std::printf("  damaged: %s\n", problem);
      ok = false;
    }
  }
  return ok ? PackageCommandResult::Ok : PackageCommandResult::Damaged;
}

PackageCommandResult CheckPackages(const std::string& ownFile) {
  std::vector<PackagePlace> packages;
  if (!OpenPayload(ownFile, &packages)) return PackageCommandResult::NoPayload;
  PlacementCallback = Discard;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  return ExtractAll(packages, "OK") ? PackageCommandResult::Ok : PackageCommandResult::Damaged;
}

PackageCommandResult ExtractPackages(const std::string& ownFile, const std::string& target) {
  std::vector<PackagePlace> packages;
  if (!OpenPayload(ownFile, &packages)) return PackageCommandResult::NoPayload;
  folder = target;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "quivox: --extract: %s is not a folder\n", folder.c_str());
    return PackageCommandResult::Damaged;
  }
  PlacementCallback = Place;
  StampCallback = Stamp;
  RemoveCallback = Remove;
  const bool ok = ExtractAll(packages, "extracted");
  return ok && refused == 0 ? PackageCommandResult::Ok : PackageCommandResult::Damaged;
}
