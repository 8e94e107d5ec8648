// quivox-pack extract FILE [--package N] --to FOLDER: the installer's own
// extraction into a plain host folder. Entry names are outside input: an
// absolute name or one that climbs out of FOLDER is refused, never followed.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ace/extract.h"
#include "ace/folder_target.h"
#include "archive_input.h"
#include "command.h"

namespace {
int RunExtract(int argc, char** argv) {
  std::string file, folder;
  // -1 means every package; --package sets a single package number.
  int only = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--to" && i + 1 < argc) {
      folder = argv[++i];
    } else if (a == "--package" && i + 1 < argc) {
      char* end = nullptr;
      only = int(std::strtol(argv[++i], &end, 10));
      // Trailing characters after the number, as in "3x", and negative numbers are refused.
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
  // The result of mkdir is ignored so that an existing folder is fine; stat then confirms that a
  // directory is really there.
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
  // Extraction messages are captured instead of returned, and the attached target writes the
  // entries into the folder and counts the names it refuses.
  ExtractionHooks hooks = CaptureExtractionMessages("quivox-pack extract");
  FolderTarget target(folder, "quivox-pack extract");
  target.Attach(hooks);
  bool found = false, ok = true;
  for (const PackageRange& p : input.packages) {
    // When --package is given, other packages are skipped; found records whether the requested
    // number existed.
    if (only >= 0 && p.number != only) continue;
    found = true;
    // A package whose range has a problem is reported and counted as a failure, and the remaining
    // packages are still extracted.
    if (!p.problem.empty()) {
      std::fprintf(stderr, "quivox-pack extract: %s: %s\n", PackageLabel(p).c_str(), p.problem.c_str());
      ok = false;
      continue;
    }
    Extractor extractor(SelectPackage(p), hooks, kToolUserPath);
    // The captured-failure counter is compared before and after, since a failure shows only as a
    // captured message.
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
    // The entry count is printed for every package attempted, failed ones included.
    std::printf("%s: %d entries\n", PackageLabel(p).c_str(), r.entries);
  }
  if (!found) {
    std::fprintf(stderr, "quivox-pack extract: %s has no package %d\n", file.c_str(), only);
    return 1;
  }
  // A refused entry name makes the exit code 1 even when every package extracted cleanly.
  return ok && target.refused() == 0 ? 0 : 1;
}
}  // namespace

QUIVOX_PACK_COMMAND(extract, "extract", "extract FILE [--package N] --to FOLDER", RunExtract);
