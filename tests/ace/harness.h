// Runs the extractor over bytes in memory and records what it did: the
// messages it reported, the files placed (in a temporary host folder), the
// stamps and deletions.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ace/fixture.h"
#include "support/extraction_record.h"

using Extraction = ExtractionRecord;

// Archive bytes become the PayloadStream at offset `prefix.size()`.
class AceHarness : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Points the reader at bytes (after an optional prefix of other payload).
  void Load(const Bytes& archive, const Bytes& prefix = {});
  Extraction Extract(const char* name = nullptr, bool declineAll = false);
  // The staged archive, for a reader or an extractor of the test's own.
  ArchiveSource Source() const;
  WindowAllocFn allocate_ = nullptr;  // the window allocation Extract uses
  std::string dir_;
  std::FILE* file_ = nullptr;
};

Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Text(const std::string& s);
