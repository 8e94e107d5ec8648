// quivox-pack test FILE: decodes every entry and checks every CRC through the
// installer's own extraction; exit 0 only when everything is intact.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ace/extract.h"
#include "archive_input.h"
#include "command.h"

namespace {
// Placement hook that lets every file be decoded and its CRC checked while its bytes go to
// /dev/null. Directories get an empty placement, since they have no data.
Placement Discard(const char*, uint32_t attributes, uint32_t) {
  if (attributes & kAttributeDirectory) return {};  // a directory: nothing to decode
  return {open("/dev/null", O_WRONLY)};
}

int RunTest(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quivox-pack test FILE\n");
    return 2;
  }
  ArchiveInput input;
  std::string error;
  if (!OpenArchiveInput(argv[1], input, error)) {
    std::fprintf(stderr, "quivox-pack test: %s\n", error.c_str());
    return 1;
  }
  ExtractionHooks hooks = CaptureExtractionMessages("quivox-pack test");
  // Only the placement hook is replaced; messages are still captured, so failures can be counted.
  hooks.place = Discard;
  int damaged = 0;
  for (const PackageRange& p : input.packages) {
    const std::string label = PackageLabel(p);
    if (!p.problem.empty()) {
      std::fprintf(stderr, "quivox-pack test: %s: %s\n", label.c_str(), p.problem.c_str());
      ++damaged;
      continue;
    }
    Extractor extractor(SelectPackage(p), hooks, kToolUserPath);
    const int before = CapturedFailures();
    const ExtractionResult r = extractor.Extract(nullptr);
    const int entries = r.entries;
    // A package passes only if no new failure was captured and the extraction status is Ok.
    bool ok = CapturedFailures() == before && r.status == ExtractionStatus::Ok;
    // A later volume decodes without error but tests nothing, so it counts as damaged.
    if (ok && r.facts.mainHeaderOffset >= 0 && r.facts.volume != 0) {
      std::fprintf(stderr, "quivox-pack test: %s: volume %u, not a first volume: nothing to test\n",
                   label.c_str(), r.facts.volume);
      ok = false;
    } else if (ok) {
      if (const char* problem = WalkEndProblem(r.walkEnd)) {
        std::fprintf(stderr, "quivox-pack test: %s: damaged after entry \"%s\" (%d entries): %s\n",
                     label.c_str(), CurrentEntryName().c_str(), entries, problem);
        ok = false;
      } else if (p.filesTotal >= 0 && p.filesTotal != entries) {
        std::fprintf(stderr, "quivox-pack test: %s: the record announces %d files, the archive holds %d\n",
                     label.c_str(), p.filesTotal, entries);
        ok = false;
      }
    }
    std::printf("%s: %d entries %s\n", label.c_str(), entries, ok ? "OK" : "DAMAGED");
    // damaged counts failing packages, and any count above zero gives exit code 1.
    damaged += !ok;
  }
  return damaged ? 1 : 0;
}
}  // namespace

QUIVOX_PACK_COMMAND(test, "test", "test FILE (decode everything, check every CRC)", RunTest);
