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
  ResetExtractor();
  // No callback may point into a finished test's records.
  PlacementCallback = nullptr;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  ExtractMessageHook = nullptr;
  DiagnosticOutput = nullptr;
}

void AceHarness::TearDown() {
  if (file_) std::fclose(file_);
  PayloadStream = nullptr;
  std::filesystem::remove_all(dir_);
  ResetExtractor();
  WindowAllocator = [](size_t n) -> uint8_t* { return new (std::nothrow) uint8_t[n](); };
}

void AceHarness::Load(const Bytes& archive, const Bytes& prefix) {
  if (file_) std::fclose(file_);
  file_ = StageArchive(archive, prefix);
}

Extraction AceHarness::Extract(const char* name, bool declineAll) {
  return RecordExtraction(name, dir_, [declineAll](const std::string&, uint32_t) {
    return !declineAll;
  });
}
