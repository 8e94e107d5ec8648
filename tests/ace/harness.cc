/*
 * Test fixture plumbing: SetUp makes a fresh temporary folder and resets shared state, Load stages
 * the archive and keeps its file open, Extract records one extraction into that folder, and
 * TearDown closes the file, clears PayloadStream and deletes the folder. Source only reports the
 * stream globals, so it means something only after Load.
 */
#include "ace/harness.h"

#include <unistd.h>

#include <filesystem>

#include "ace/decompressor.h"
#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void AceHarness::SetUp() {
  char pattern[] = "/tmp/acetestXXXXXX";
  dir_ = mkdtemp(pattern);
  ResetSharedState();
}

void AceHarness::TearDown() {
  if (file_) std::fclose(file_);
  PayloadStream = nullptr;
  std::filesystem::remove_all(dir_);
}

void AceHarness::Load(const Bytes& archive, const Bytes& prefix) {
  // Closing the earlier file first lets a test call Load once per case without leaking handles.
  if (file_) std::fclose(file_);
  file_ = StageArchive(archive, prefix);
}

Extraction AceHarness::Extract(const char* name, bool declineAll) {
  ExtractionHooks with;
  with.allocate = allocate_;
  return RecordExtraction(
      name, dir_, [declineAll](const std::string&, uint32_t) { return !declineAll; }, with);
}

ArchiveSource AceHarness::Source() const { return {PayloadStream, ArchiveStart, ArchiveLength}; }
