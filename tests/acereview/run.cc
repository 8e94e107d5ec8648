/*
 * Gives each test a fresh temporary directory and cleared shared state, then runs extraction over
 * staged archive bytes. Run adds lengthDelta to ArchiveLength only after StageArchive, and clears
 * PayloadStream before closing the staged file.
 */
#include "acereview/run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "ace/decompressor.h"
#include "ace/extract.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace acereview {

void ExtractionTest::SetUp() {
  char pattern[] = "/tmp/acereviewXXXXXX";
  dir_ = mkdtemp(pattern);
  ResetSharedState();
}

void ExtractionTest::TearDown() {
  PayloadStream = nullptr;
  std::filesystem::remove_all(dir_);
}

Outcome ExtractionTest::Run(const Bytes& archive, const RunOptions& o) {
  std::FILE* f = StageArchive(archive, o.prefix);
  ArchiveLength += o.lengthDelta;
  AbortReason = 0;
  // Placement declines every listed path and any entry whose attributes have bit 0x10 set.
  Outcome result = RecordExtraction(o.name, dir_, [&o](const std::string& path, uint32_t attributes) {
    return !o.declined.count(path) && !(attributes & 0x10);
  });
  PayloadStream = nullptr;
  std::fclose(f);
  return result;
}

}  // namespace acereview
