/*
 * Runs the Extractor over a staged archive and records its side effects. StageArchive writes the
 * bytes to a temporary file and sets the shared PayloadStream, ArchiveStart and ArchiveLength,
 * which RecordExtraction then passes to the Extractor, so StageArchive must run first.
 * RecordExtraction fills in any place, stamp or remove hook the caller left empty with ones backed
 * by a Recorder, and always installs its own progress, report and diagnostic hooks. Afterwards it
 * copies the shared counters and reads each written file back into the record.
 */
#include "support/extraction_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "payload/package_access.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace {

// The run in progress.
struct Recorder {
  // The record being filled in and the caller's placement answer, both owned by RecordExtraction's
  // frame and valid only during that call.
  ExtractionRecord* result;
  const PlacementAnswer* answer;
  std::string folder;
  // Maps each output path to the numbered host file written for it; the host files are numbered
  // from 1 by serial.
  std::map<std::string, std::string> hostOf;
  int serial = 0;

  // The path and attributes are logged before the answer is asked, so refused paths still show up
  // in placed and attributes. A refusal gives -1; otherwise the result is a descriptor opened on a
  // new host file.
  int Place(const char* path, uint32_t attributes) {
    result->placed.push_back(path);
    result->attributes[path] = attributes;
    if (!(*answer)(path, attributes)) return -1;
    // Numbered host files: output paths may be long, odd or repeat.
    const std::string host = folder + "/f" + std::to_string(++serial);
    hostOf[path] = host;
    return ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // Every removal is logged. Only a file this recorder wrote is unlinked, and it is dropped from
  // hostOf, so it is not read back.
  void Remove(const char* path) {
    result->removed.push_back(path);
    const auto it = hostOf.find(path);
    if (it != hostOf.end()) {
      ::unlink(it->second.c_str());
      hostOf.erase(it);
    }
  }
};

}  // namespace

bool ExtractionRecord::Has(const std::string& message) const {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// The prefix is written first so that the archive starts at offset prefix.size(). Both sizes are
// narrowed to int32_t.
std::FILE* StageArchive(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& prefix) {
  std::FILE* file = std::tmpfile();
  if (!prefix.empty()) std::fwrite(prefix.data(), 1, prefix.size(), file);
  if (!archive.empty()) std::fwrite(archive.data(), 1, archive.size(), file);
  std::fflush(file);
  PayloadStream = file;
  ArchiveStart = int32_t(prefix.size());
  ArchiveLength = int32_t(archive.size());
  return file;
}

ExtractionRecord RecordExtraction(const char* name, const std::string& into,
                                  PlacementAnswer placement, const ExtractionHooks& with) {
  ExtractionRecord result;
  // The hooks capture rec and result by reference, which is fine because the Extractor is local
  // and never outlives this call.
  Recorder rec{&result, &placement, into, {}, 0};
  ExtractionHooks hooks = with;
  if (!hooks.place)
    hooks.place = [&rec](const char* path, uint32_t attributes, uint32_t) {
      return Placement{rec.Place(path, attributes)};
    };
  if (!hooks.stamp)
    hooks.stamp = [&result](const char* path, uint32_t time) { result.stamps[path] = time; };
  if (!hooks.remove) hooks.remove = [&rec](const char* path) { rec.Remove(path); };
  // Once report has set Aborted, the next progress call returns false; this is how extraction
  // stops at the entry after a failure.
  hooks.progress = [] {
    if (InstallState == RunState::Aborted) return false;
    ++FilesDone;
    return true;
  };
  hooks.report = [&result](const ExtractionFailure& failure) {
    AbortReason = 1;
    InstallState = RunState::Aborted;
    result.messages.push_back(FailureText(failure));
  };
  hooks.diagnostic = [&result](Diagnostic kind, const char* text) {
    // Per-entry diagnostics are dropped, and every other kind is kept as a comment.
    if (kind != Diagnostic::Entry) result.comments.push_back(text);
  };
  InstallState = RunState::Running;
  FilesDone = 0;
  // VariableValue gives null for a name the table lacks, so the extractor then gets "".
  const char* userPath = VariableValue("%USERPATH%");
  Extractor extractor({PayloadStream, ArchiveStart, ArchiveLength}, std::move(hooks),
                      userPath ? userPath : "");
  const ExtractionResult outcome = extractor.Extract(name);
  ExtractError = int(outcome.status);
  result.extractError = ExtractError;
  result.filesDone = FilesDone;
  result.installState = static_cast<int>(InstallState);
  result.walkEnd = outcome.walkEnd;
  result.facts = outcome.facts;
  // Only files still in hostOf are read, so refused and removed entries never appear in files.
  for (const auto& [path, host] : rec.hostOf) {
    std::ifstream in(host, std::ios::binary);
    if (in) result.files[path] = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  return result;
}
