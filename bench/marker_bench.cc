// Times FindMarker over a large file against one plain read of the same file.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "payload/payload.h"

namespace {
// Wall-clock seconds since the given point, from the steady clock.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads the file in 1 MiB pieces and aborts if nothing was read, so a missing or empty file can
// never pass for a fast read.
double PlainRead(const char* path) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(path, O_RDONLY);
  std::vector<char> buffer(1 << 20);
  size_t total = 0;
  for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<size_t>(n);
  close(fd);
  if (total == 0) std::abort();
  return Seconds(start);
}
}  // namespace

int main(int argc, char** argv) {
  // Size of the generated file in MiB, 200 when no argument is given.
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const std::string marker = "QUIVOX-ACE1";
  char path[] = "/tmp/quivox-marker-bench-XXXXXX";
  const int fd = mkstemp(path);
  {
    // Compressed-looking bytes with plenty of 'Q's and partial markers.
    std::mt19937_64 random(7);
    // One 1 MiB block, filled eight bytes per 64-bit draw from a generator with a fixed seed, so
    // every run writes the same bytes.
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); i += 8) {
      const uint64_t v = random();
      for (int k = 0; k < 8; ++k) block[i + k] = static_cast<char>(v >> (8 * k));
    }
    // Plants the marker's first six characters every 4099 bytes; the i + 16 bound keeps each copy
    // inside the block.
    for (size_t i = 0; i + 16 < block.size(); i += 4099) std::memcpy(block.data() + i, "QUIVOX", 6);
    for (size_t m = 0; m < megabytes; ++m)
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return 1;
    // The only full marker follows all the blocks, so it starts at megabytes << 20, for 200 MB at
    // 209715200, which is what the check below expects.
    const std::string tail = marker + "0-0~";
    if (write(fd, tail.data(), tail.size()) != static_cast<ssize_t>(tail.size())) return 1;
    close(fd);
  }
  // This first read is not timed; it only brings the file into the page cache.
  PlainRead(path);  // warm the page cache for both
  double best_read = 1e9, best_scan = 1e9;
  int32_t found = -1;
  for (int round = 0; round < 3; ++round) {
    best_read = std::min(best_read, PlainRead(path));
    const auto start = std::chrono::steady_clock::now();
    // A fresh stream each round makes FindMarker start at the file's beginning.
    PayloadStream = std::fopen(path, "rb");
    found = FindMarker(marker.c_str());
    std::fclose(PayloadStream);
    best_scan = std::min(best_scan, Seconds(start));
  }
  std::remove(path);
  if (found != static_cast<int32_t>(megabytes << 20)) {
    std::printf("marker found at %d, expected %zu\n", found, megabytes << 20);
    return 1;
  }
  std::printf("%zu MB: plain read %.1f ms, marker scan %.1f ms, ratio %.2f\n", megabytes,
              best_read * 1000, best_scan * 1000, best_scan / best_read);
  return 0;
}
