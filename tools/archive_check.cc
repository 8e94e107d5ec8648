// Decodes through the same extraction the installer runs, with a placement
// that writes nothing and records each entry's name.
#include "archive_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "ace/extract.h"
#include "ace/reader.h"
#include "archive_input.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {
std::vector<PackageFile>* recorded = nullptr;

int RecordAndDiscard(const char* name, uint32_t attributes, uint32_t) {
  const bool directory = attributes & 0x10;
  if (recorded) recorded->push_back({name, directory});
  return directory ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
}

void CloseInput() {
  if (PayloadStream) std::fclose(PayloadStream);
  PayloadStream = nullptr;
}
}  // namespace

bool TestReadyArchive(const std::string& path, ArchiveCheck& out, std::string& error) {
  out = ArchiveCheck{};
  ArchiveInput input;
  if (!OpenArchiveInput(path, input, error)) {
    CloseInput();
    error = path + " is not an ACE archive";
    return false;
  }
  if (input.installer) {
    CloseInput();
    error = path + " is an installer, not an ACE archive (give the archive itself)";
    return false;
  }
  CaptureExtractionMessages("quivox-pack build");
  PlacementCallback = RecordAndDiscard;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  recorded = &out.entries;
  SelectPackage(input.packages[0]);
  const int before = CapturedFailures();
  ExtractPackage(nullptr, 2);
  recorded = nullptr;
  const bool decoded = CapturedFailures() == before && ExtractError == 0;
  out.files = FilesDone;
  CloseInput();
  if (!decoded) {
    error = path + " fails the test (see the messages above)";
    return false;
  }
  if (Archive.volume != 0) {
    error = path + " is volume " + std::to_string(Archive.volume) + " of a multi-volume archive";
    return false;
  }
  if (const char* problem = WalkEndProblem()) {
    error = path + " is damaged after entry \"" + CurrentEntryName() + "\": " + problem;
    return false;
  }
  return true;
}
