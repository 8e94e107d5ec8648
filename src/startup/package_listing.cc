// The one place where these options meet the extraction code: the payload
// walk and an extractor per package with placement, stamp and remove hooks
// of its own, as the packager's list, test and extract commands use them.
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
#include "ace/folder_target.h"
#include "ace/format.h"
#include "ace/reader.h"
#include "payload/install_script.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace {

// Where one package's archive sits in the payload; a non-empty problem means its marker was
// missing and the numbers stay 0.
struct PackagePlace {
  int number = 0;
  int32_t start = 0, length = 0, filesTotal = 0;
  std::string problem;
};

// Counts every failure OnMessage reports over the whole run; ExtractAll compares it before and
// after each package instead of resetting it.
int failures = 0;
// Name of the entry announced last; Select clears it at each package's start so no message names
// an entry of the previous package.
std::string entryName;
// The folder of --extract, while it runs.
FolderTarget* target = nullptr;

// Copies the decoded prefix and frees the caller-owned buffer at once.
std::string Decoded(const char* encoded) {
  char* text = DecodeMarkerPrefix(encoded);
  std::string s = text;
  delete[] text;
  return s;
}

// Leading and trailing newlines are dropped so each report is one stderr line, prefixed with the
// current entry name when there is one.
void OnMessage(const ExtractionFailure& failure) {
  ++failures;
  std::string t = FailureText(failure);
  while (!t.empty() && t.front() == '\n') t.erase(0, 1);
  while (!t.empty() && t.back() == '\n') t.pop_back();
  std::fprintf(stderr, "quivox: %s%s%s\n", entryName.c_str(), entryName.empty() ? "" : ": ", t.c_str());
  // A damaged entry leaves no file behind that looks like a good one.
  if (target && !target->lastPlaced().empty()) target->Remove(target->lastPlaced().c_str());
}

// At each new entry the folder target forgets its last placed file, so a failure before this entry
// is placed cannot remove the previous entry's file.
void OnDiagnostic(Diagnostic kind, const char* text) {
  if (kind == Diagnostic::Entry) {
    entryName = text;
    if (target) target->ForgetLastPlaced();
  }
}

// Opens the own file as the PayloadStream and finds the packages.
bool OpenPayload(const std::string& ownFile, std::vector<PackagePlace>* packages) {
  std::FILE* f = std::fopen(ownFile.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "quivox: %s cannot be opened\n", ownFile.c_str());
    return false;
  }
  // FindMarker searches PayloadStream, so the own file must be set there first.
  PayloadStream = f;
  if (FindMarker(Decoded(kEncodedHeaderPrefix).c_str()) < 0) {
    std::fprintf(stderr, "quivox: %s carries no payload\n", ownFile.c_str());
    return false;
  }
  // The script is reset before loading; a zero from LoadInstallScript means it is incomplete.
  ResetInstallScript();
  if (LoadInstallScript() == 0) {
    std::fprintf(stderr, "quivox: the install script is incomplete\n");
    return false;
  }
  const std::string prefix = Decoded(kEncodedPackagePrefix);
  for (int n = 0; n < InstallScript.PackageCount && n < kMaxPackages; ++n) {
    PackagePlace p;
    p.number = n;
    // Each package has its own marker, the decoded prefix followed by its number: package 3 is
    // found by the prefix plus "3".
    if (FindMarker((prefix + std::to_string(n)).c_str()) < 0) {
      p.problem = "package marker missing";
    } else {
      // LocatePackageArchive leaves its results in ArchiveStart, ArchiveLength and FilesTotal,
      // which are copied at once, before the next package's lookup.
      LocatePackageArchive(n);
      p.start = ArchiveStart;
      p.length = ArchiveLength;
      p.filesTotal = FilesTotal;
    }
    packages->push_back(p);
  }
  return true;
}

// Entry names keep their stored first folder: there is no destination.
constexpr const char kStoredUserPath[] = "USERDIR";

ArchiveSource Select(const PackagePlace& p) {
  entryName.clear();
  return ArchiveSource{PayloadStream, p.start, p.length};
}

// Turns the reason a header walk stopped into a message, or nullptr for a clean end; None gets the
// generic text.
const char* WalkEndProblem(HeaderEnd end) {
  switch (end) {
    case HeaderEnd::CleanEnd: return nullptr;
    case HeaderEnd::Truncated: return "archive truncated";
    case HeaderEnd::BadCrc: return "header CRC mismatch";
    case HeaderEnd::Broken: return "header too short for its fields";
    case HeaderEnd::None: break;
  }
  return "walk ended before the archive's end";
}

// Runs the extraction over every package; false when any is damaged.
bool ExtractAll(const std::vector<PackagePlace>& packages, const char* verb,
                const ExtractionHooks& hooks) {
  // Every package is tried, even after a damaged one; one passes only with no new failure, status
  // Ok, a first volume, a clean walk end and, when the record gives a count, exactly that many
  // entries. Each gets one stdout line.
  bool allOk = true;
  for (const PackagePlace& p : packages) {
    const std::string label = "package " + std::to_string(p.number);
    bool ok = p.problem.empty();
    int entries = 0;
    if (!ok) {
      std::fprintf(stderr, "quivox: %s: %s\n", label.c_str(), p.problem.c_str());
    } else {
      Extractor extractor(Select(p), hooks, kStoredUserPath);
      const int before = failures;
      const ExtractionResult r = extractor.Extract(nullptr);
      entries = r.entries;
      ok = failures == before && r.status == ExtractionStatus::Ok;
      // A main header was found (offset not negative) but its volume is not 0, so the archive is
      // not a first volume and is refused.
      if (ok && r.facts.mainHeaderOffset >= 0 && r.facts.volume != 0) {
        std::fprintf(stderr, "quivox: %s: not a first volume\n", label.c_str());
        ok = false;
      } else if (ok) {
        if (const char* problem = WalkEndProblem(r.walkEnd)) {
          std::fprintf(stderr, "quivox: %s: damaged after entry \"%s\": %s\n", label.c_str(),
                       entryName.c_str(), problem);
          ok = false;
        } else if (p.filesTotal >= 0 && p.filesTotal != entries) {
          std::fprintf(stderr, "quivox: %s: the record announces %d files, the archive holds %d\n",
                       label.c_str(), p.filesTotal, entries);
          ok = false;
        }
      } else if (!entryName.empty()) {
        // The extraction itself failed; the entry being worked on is named.
        std::fprintf(stderr, "quivox: %s: damaged entry \"%s\"\n", label.c_str(), entryName.c_str());
      }
    }
    // Damaged packages still get their line, with the entries counted before the failure.
    std::printf("%s: %d entries %s\n", label.c_str(), entries, ok ? verb : "DAMAGED");
    allOk = allOk && ok;
  }
  return allOk;
}

// For --check, directories get an empty Placement and every file's bytes go to /dev/null, so each
// entry is still unpacked while nothing is kept.
Placement Discard(const char*, uint32_t attributes, uint32_t) {
  if (attributes & kAttributeDirectory) return {};
  return {open("/dev/null", O_WRONLY | O_CLOEXEC)};
}

// The report and diagnostic hooks both commands share; each command adds the rest.
ExtractionHooks BaseHooks() {
  ExtractionHooks hooks;
  hooks.report = OnMessage;
  hooks.diagnostic = OnDiagnostic;
  return hooks;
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

// Needs only the script, so it prints even when a package marker is missing.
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
    // number comes from a loop bounded by kMaxPackages, so this guard always picks the name.
    const std::string name = p.number < kMaxPackages ? Packages[p.number].name : "";
    if (!p.problem.empty()) {
      std::printf("%s: damaged: %s\n", label.c_str(), p.problem.c_str());
      ok = false;
      continue;
    }
    std::printf("%s (%s): %d files\n", label.c_str(), name.c_str(), p.filesTotal);
    ArchiveReader reader(Select(p));
    if (!reader.FindMainHeader()) {
      std::printf("  damaged: no archive\n");
      ok = false;
      continue;
    }
    uint64_t total = 0;
    while (reader.ReadHeader(true)) {
      const AceHeader& h = reader.header();
      if (h.type != kHeaderFile) continue;
      const ByteView n = reader.Name();
      const bool directory = h.file.attributes & kAttributeDirectory;
      std::printf("  %10u  %.*s%s\n", h.file.unpackedSize, static_cast<int>(n.size),
                  reinterpret_cast<const char*>(n.data), directory ? "\\" : "");
      total += h.file.unpackedSize;
    }
    std::printf("  %10llu  bytes in all\n", static_cast<unsigned long long>(total));
    // The walk end is checked after listing, so the entries before the damage still appear.
    if (const char* problem = WalkEndProblem(reader.lastEnd())) {
      std::printf("  damaged: %s\n", problem);
      ok = false;
    }
  }
  return ok ? PackageCommandResult::Ok : PackageCommandResult::Damaged;
}

PackageCommandResult CheckPackages(const std::string& ownFile) {
  std::vector<PackagePlace> packages;
  if (!OpenPayload(ownFile, &packages)) return PackageCommandResult::NoPayload;
  ExtractionHooks hooks = BaseHooks();
  hooks.place = Discard;
  return ExtractAll(packages, "OK", hooks) ? PackageCommandResult::Ok : PackageCommandResult::Damaged;
}

PackageCommandResult ExtractPackages(const std::string& ownFile, const std::string& into) {
  std::vector<PackagePlace> packages;
  if (!OpenPayload(ownFile, &packages)) return PackageCommandResult::NoPayload;
  const std::string& folder = into;
  std::error_code ignored;
  // A creation error is ignored; the stat below decides whether the folder can be used, and a
  // refusal ends with Damaged.
  std::filesystem::create_directories(folder, ignored);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "quivox: --extract: %s is not a folder\n", folder.c_str());
    return PackageCommandResult::Damaged;
  }
  FolderTarget folderTarget(folder, "quivox: --extract");
  ExtractionHooks hooks = BaseHooks();
  folderTarget.Attach(hooks);
  // target lets OnMessage and OnDiagnostic reach the folder while ExtractAll runs, and is cleared
  // before folderTarget goes out of scope.
  target = &folderTarget;
  const bool ok = ExtractAll(packages, "extracted", hooks);
  target = nullptr;
  // Files the folder target refused also make the result Damaged.
  return ok && folderTarget.refused() == 0 ? PackageCommandResult::Ok : PackageCommandResult::Damaged;
}
