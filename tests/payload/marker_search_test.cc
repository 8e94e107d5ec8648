#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "pack/payload_writer.h"
#include "payload/payload.h"

namespace {
// The search as it has always been defined: a 512-byte window sliding by 256
// bytes, hits only at i < window length - marker length.
int64_t WindowedSearch(const std::string& file, const std::string& marker) {
  const size_t len = marker.size();
  char window[512];
  size_t pos = 0;  // next file byte to read
  auto read = [&](char* to, size_t n) {
    const size_t got = std::min(n, file.size() - pos);
    std::memcpy(to, file.data() + pos, got);
    pos += got;
    return got;
  };
  int64_t base = 0;
  size_t filled = read(window, 512);
  for (;;) {
    for (size_t i = 0; i + len < filled; ++i)
      if (std::memcmp(window + i, marker.data(), len) == 0) return base + static_cast<int64_t>(i);
    if (pos >= file.size() && filled < 512) return -1;
    if (filled <= 256) return -1;
    std::memmove(window, window + 256, filled - 256);
    filled -= 256;
    base += 256;
    filled += read(window + filled, 256);
  }
}

struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/quivox-marker-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    std::FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() { std::remove(path.c_str()); }
};

int32_t Search(const std::string& file, const std::string& marker) {
  TempFile temp(file);
  PayloadStream = std::fopen(temp.path.c_str(), "rb");
  const int32_t found = FindMarker(marker.c_str());
  std::fclose(PayloadStream);
  PayloadStream = nullptr;
  return found;
}

std::string Filler(size_t n, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>('a' + random() % 26);
  return s;
}

std::string Place(size_t size, const std::string& marker, size_t at) {
  std::string file = Filler(size);
  file.replace(at, marker.size(), marker);
  return file;
}

TEST(MarkerPrefix, EncodedFormsDecodeToThePlainMarkers) {
  std::unique_ptr<char[]> header(DecodeMarkerPrefix(kEncodedHeaderPrefix));
  std::unique_ptr<char[]> package(DecodeMarkerPrefix(kEncodedPackagePrefix));
  EXPECT_STREQ(header.get(), kHeaderMarker);
  EXPECT_STREQ(package.get(), kPackagePrefix);
  for (const char* encoded : {kEncodedHeaderPrefix, kEncodedPackagePrefix})
    for (const char* c = encoded; *c; ++c) EXPECT_TRUE(*c >= 'A' && *c <= 'P') << encoded;
}

TEST(MarkerPrefix, DecodingRules) {
  struct Case { const char* encoded; std::string plain; } cases[] = {
      {"", ""},
      {"EB", "A"},
      {"EBE", "A"},            // a final unpaired letter is ignored
      {"PPAA", std::string("\xFF", 1)},  // stops at the NUL byte it produced
      {"ZZ", std::string(1, static_cast<char>(((25 * 16) + 25) % 256))},
  };
  for (const Case& c : cases) {
    std::unique_ptr<char[]> out(DecodeMarkerPrefix(c.encoded));
    EXPECT_EQ(std::string(out.get()), c.plain) << c.encoded;
  }
}

TEST(FindMarker, PlacesAgainstTheWindowedDefinition) {
  const std::string m = "QUIVOX-HEADER";
  std::string long256 = "Q";  // built step by step: GCC 12 warns falsely on "Q" + std::string&&
  long256 += Filler(254, 7);
  long256 += 'Z';
  struct Case { size_t size; std::string marker; size_t at; int64_t expected; } cases[] = {
      {4096, m, 0, 0},
      {4096, m, 256, 256},                  // starts on a window boundary
      {4096, m, 250, 250},                  // straddles a boundary
      {4096, m, 512 - 13, 512 - 13},        // ends on the first window's end
      {4096, m, 4096 - 14, 4096 - 14},      // one byte behind it
      {4096, m, 4096 - 13, -1},             // ends with the file: never found
      {13, m, 0, -1},                       // the whole file is the marker
      {14, m, 0, 0},
      {(1 << 20) + 600, m, (1 << 20) - 5, (1 << 20) - 5},  // across a large read
      {(1 << 20) + 600, m, (1 << 20), 1 << 20},
      {(2 << 20) + 3, m, (2 << 20) - 11, (2 << 20) - 11},  // found in a short last read
      {(1 << 20) + 13, m, 1 << 20, -1},
      {4096, long256, 255, 255},            // 256 characters, worst straddle
      {4096, long256, 4096 - 257, 4096 - 257},
      {4096, long256, 4096 - 256, -1},
  };
  for (const Case& c : cases) {
    const std::string file = Place(c.size, c.marker, c.at);
    EXPECT_EQ(Search(file, c.marker), c.expected) << "size " << c.size << " at " << c.at;
    if (c.size < 100000) {
      EXPECT_EQ(WindowedSearch(file, c.marker), c.expected) << c.at;
    }
  }
}

TEST(FindMarker, FirstOccurrenceWinsAndAbsenceIsMinusOne) {
  std::string file = Filler(5000);
  file.replace(3000, 11, "QUIVOX-ACE1");
  file.replace(700, 11, "QUIVOX-ACE1");
  EXPECT_EQ(Search(file, "QUIVOX-ACE1"), 700);
  // A package marker followed by its record reads as a longer marker.
  file.replace(100, 14, "QUIVOX-ACE12-3");
  EXPECT_EQ(Search(file, "QUIVOX-ACE12"), 100);
  EXPECT_EQ(Search(file, "QUIVOX-ACE1"), 100);
  EXPECT_EQ(Search(file, "QUIVOX-ACE7"), -1);
  EXPECT_EQ(Search("", "QUIVOX-ACE7"), -1);
  EXPECT_EQ(Search(std::string(600, 'Q'), std::string(257, 'Q')), -1);  // over the limit
}

TEST(FindMarker, AgreesWithTheWindowedSearchOnRepetitiveFiles) {
  // Few letters so that partial matches and overlaps happen everywhere.
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    const size_t size = random() % 3000;
    std::string file(size, 'a');
    for (char& c : file) c = "ab"[random() % 2];
    std::string marker(1 + random() % 12, 'a');
    for (char& c : marker) c = "ab"[random() % 2];
    ASSERT_EQ(Search(file, marker), WindowedSearch(file, marker))
        << "round " << round << " size " << size << " marker " << marker;
  }
}
}  // namespace
