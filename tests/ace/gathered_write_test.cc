// The driver hands its output to the system in gathered pieces, yet a write
// that fails must end the entry as if the chunk holding the first byte not
// taken had failed on its own: a failure in an inner chunk leaves the CRC
// short (and says so), a failure in the last chunk does not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ace/extract.h"
#include "ace/harness.h"
#include "shared/state.h"

namespace {
using GatheredWrite = AceHarness;

Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& c : b) c = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return b;
}

// Literals only, so every chunk but the last holds exactly 1789 bytes.
FileSpec Literals(const Bytes& data) {
  FileSpec s;
  s.name = "a";
  s.packed = LiteralStream(data);
  s.unpacked = uint32_t(data.size());
  s.crc = AceCrc(data);
  return s;
}

int readEnd = -1;
std::vector<std::string> texts;

// A pipe nobody reads that holds one page: 1789 + 1789 bytes go in, the
// third chunk no longer fits.
int SmallPipe(const char*, uint32_t, uint32_t) {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK) != 0) return -1;
  fcntl(ends[1], F_SETPIPE_SZ, 4096);
  readEnd = ends[0];
  return ends[1];
}

TEST_F(GatheredWrite, AFailedWriteEndsTheEntryAtTheChunkThatFailed) {
  struct Case {
    size_t size;
    std::vector<std::string> expected;
  } cases[] = {
      {10000, {"\nWrite error\n", "CRC check error!", "removed"}},  // third of six chunks
      {5000, {"\nWrite error\n", "removed"}},                        // third and last chunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Load(Concat({MainHeader({}), FileEntry(Literals(Noise(c.size, 4)))}));
    ResetExtractor();
    InstallState = RunState::NotStarted;  // the case before ended in an abort
    AbortReason = 0;
    texts.clear();
    PlacementCallback = SmallPipe;
    ExtractMessageHook = [](const char* t) { texts.push_back(t); };
    RemoveCallback = [](const char*) { texts.push_back("removed"); };
    StampCallback = [](const char*, uint32_t) {};
    ExtractPackage(nullptr, 2);
    close(readEnd);
    EXPECT_EQ(ExtractError, 7);
    EXPECT_EQ(texts, c.expected);
  }
}
}  // namespace
