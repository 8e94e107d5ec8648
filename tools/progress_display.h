// Progress of `build` and `archive` on stderr: one line redrawn in place on a
// terminal, one line per file otherwise (a log keeps every step), nothing
// with --quiet.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack_progress.h"

class ProgressDisplay {
 public:
  ProgressDisplay(std::string command, bool quiet);
  // A new job ("package 1", "archive") with its totals.
  void Begin(const std::string& label, uint64_t filesTotal, uint64_t bytesTotal);
  // For the writer; totals the writer does not know are taken from Begin.
  ProgressCallback Callback();
  // Ends the job's line on a terminal.
  void End();

 private:
  void Show(const Progress& p);

  std::string command_, label_;
  bool quiet_, terminal_;
  uint64_t filesTotal_ = 0, bytesTotal_ = 0;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

struct AceEntryInput;
// Sum of the sizes of the files behind entries (what the writer will read).
uint64_t InputBytes(const std::vector<AceEntryInput>& entries);
