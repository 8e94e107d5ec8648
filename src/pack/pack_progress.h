// Progress of long packager work (packing a folder, building an installer).
//
// Why a plain callback: the writer reports what it knows when an entry is
// done (and may report finer steps in between); whoever shows progress owns
// the totals, the clock and the terminal. Nothing here depends on either.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

struct Progress {
  std::string_view entry;     // the entry being packed (or just finished)
  uint64_t filesDone = 0;     // entries finished so far
  uint64_t filesTotal = 0;    // 0: unknown to the caller
  uint64_t bytesDone = 0;     // input bytes consumed so far
  uint64_t bytesTotal = 0;    // 0: unknown to the caller
};

using ProgressCallback = std::function<void(const Progress&)>;
