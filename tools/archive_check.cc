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
#include "ace/format.h"

namespace {
// Closes the stream that OpenArchiveInput left in PayloadStream and clears it, so a later open
// starts with none.
void CloseInput() {
  if (PayloadStream) std::fclose(PayloadStream);
  PayloadStream = nullptr;
}
}  // namespace

// Refuses unreadable files and installers, then extracts package 0. The place hook records every
// entry and sends file data to /dev/null, so decoding and CRC checks run without writing anything.
// Success needs no new captured failure, an Ok status, volume 0 and a clean header walk.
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
  ExtractionHooks hooks = CaptureExtractionMessages("quivox-pack build");
  hooks.place = [&out](const char* name, uint32_t attributes, uint32_t) -> Placement {
    const bool directory = attributes & kAttributeDirectory;
    out.entries.push_back({name, directory});
    // Directories get an empty placement, so nothing is opened for them.
    if (directory) return {};
    return {open("/dev/null", O_WRONLY | O_CLOEXEC)};
  };
  // Messages are counted rather than returned, so failures are judged by how much the count grew
  // during this extraction.
  const int before = CapturedFailures();
  Extractor extractor(SelectPackage(input.packages[0]), hooks, kToolUserPath);
  const ExtractionResult r = extractor.Extract(nullptr);
  const bool decoded = CapturedFailures() == before && r.status == ExtractionStatus::Ok;
  // The file count is copied before the checks, so it is filled in even when the test fails.
  out.files = r.entries;
  CloseInput();
  if (!decoded) {
    error = path + " fails the test (see the messages above)";
    return false;
  }
  if (r.facts.volume != 0) {
    error = path + " is volume " + std::to_string(r.facts.volume) + " of a multi-volume archive";
    return false;
  }
  if (const char* problem = WalkEndProblem(r.walkEnd)) {
    error = path + " is damaged after entry \"" + CurrentEntryName() + "\": " + problem;
    return false;
  }
  return true;
}
