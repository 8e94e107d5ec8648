// quivox-pack test FILE: decodes every entry and checks every CRC through the
// installer's own extraction; exit 0 only when everything is intact.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ace/extract.h"
#include "ace/reader.h"
#include "archive_input.h"
#include "command.h"
#include "shared/state.h"

namespace {
int Discard(const char*, uint32_t attributes, uint32_t) {
  if (attributes & 0x10) return -1;  // a directory: nothing to decode
  return open("/dev/null", O_WRONLY);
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
  CaptureExtractionMessages("quivox-pack test");
  PlacementCallback = Discard;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  int damaged = 0;
  for (const PackageRange& p : input.packages) {
    const std::string label = PackageLabel(p);
    if (!p.problem.empty()) {
      std::fprintf(stderr, "quivox-pack test: %s: %s\n", label.c_str(), p.problem.c_str());
      ++damaged;
      continue;
    }
    SelectPackage(p);
    const int before = CapturedFailures();
    ExtractPackage(nullptr, 2);
    bool ok = CapturedFailures() == before && ExtractError == 0;
    if (ok && Archive.mainHeaderOffset >= 0 && Archive.volume != 0) {
      std::fprintf(stderr, "quivox-pack test: %s: volume %u, not a first volume: nothing to test\n",
                   label.c_str(), Archive.volume);
      ok = false;
    } else if (ok) {
      if (const char* problem = WalkEndProblem()) {
        std::fprintf(stderr, "quivox-pack test: %s: damaged after entry \"%s\" (%d entries): %s\n",
                     label.c_str(), CurrentEntryName().c_str(), FilesDone, problem);
        ok = false;
      } else if (p.filesTotal >= 0 && p.filesTotal != FilesDone) {
        std::fprintf(stderr, "quivox-pack test: %s: the record announces %d files, the archive holds %d\n",
                     label.c_str(), p.filesTotal, FilesDone);
        ok = false;
      }
    }
    std::printf("%s: %d entries %s\n", label.c_str(), FilesDone, ok ? "OK" : "DAMAGED");
    damaged += !ok;
  }
  return damaged ? 1 : 0;
}
}  // namespace

QUIVOX_PACK_COMMAND(test, "test", "test FILE (decode everything, check every CRC)", RunTest);
