// Runs the installer's extraction over archive bytes and records everything
// it does: messages, placements, file contents, stamps, deletions, comments.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "acereview/assembler.h"
#include "support/extraction_record.h"

namespace acereview {

using Outcome = ::ExtractionRecord;

struct RunOptions {
  const char* name = nullptr;       // single-entry filter
  std::set<std::string> declined;   // placement answers "not to be written"
  Bytes prefix;                     // payload bytes before the archive
  int32_t lengthDelta = 0;          // archive length seen by the reader
};

class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Outcome Run(const Bytes& archive, const RunOptions& options = {});
  std::string dir_;
};

}  // namespace acereview
