// A stream that cannot be mapped (here one in memory, with no descriptor) is
// searched by reading it block by block; both ways must give the same first
// occurrence as the windowed definition, at block edges and at the file end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "payload/payload.h"

namespace {
int32_t SearchInMemory(std::string bytes, const std::string& marker) {
  std::FILE* f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
  if (f == nullptr) return -3;
  const int32_t found = FindMarkerInStream(f, marker.c_str(), marker.size());
  std::fclose(f);
  return found;
}

int32_t SearchInFile(const std::string& bytes, const std::string& marker) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  const int32_t found = FindMarkerInStream(f, marker.c_str(), marker.size());
  std::fclose(f);
  return found;
}

TEST(FindMarkerReadPath, UnmappableStreamsGiveTheSameOffsets) {
  const std::string m = "QUIVOX-ACE1";
  std::mt19937 random(5);
  std::string big((2 << 20) + 40, 'x');
  for (char& c : big) c = static_cast<char>('a' + random() % 26);
  struct Case {
    size_t size, at;
    int32_t expected;
  } cases[] = {
      {4096, 0, 0},
      {4096, 256, 256},
      {4096, 4096 - 12, 4096 - 12},  // one byte behind it
      {4096, 4096 - 11, -1},         // ends with the file: never found
      {11, 0, -1},
      {(1 << 20) + 40, (1 << 20) - 5, (1 << 20) - 5},  // across a block edge
      {(2 << 20) + 40, (2 << 20) + 28, (2 << 20) + 28},
      {(2 << 20) + 40, (2 << 20) + 29, -1},
  };
  for (const Case& c : cases) {
    std::string file = big.substr(0, c.size);
    file.replace(c.at, m.size(), m);
    EXPECT_EQ(SearchInMemory(file, m), c.expected) << "size " << c.size << " at " << c.at;
    EXPECT_EQ(SearchInFile(file, m), c.expected) << "size " << c.size << " at " << c.at;
  }
  EXPECT_EQ(SearchInMemory(big, m), -1);
  EXPECT_EQ(SearchInFile("", m), -1);
}
}  // namespace
