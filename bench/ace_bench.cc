// Side-by-side figures for the ACE writer and decoder against zlib and
// libdeflate on the same files. Speeds are CPU time of the best of a few runs.
//
//   ace_bench compress FOLDER OUT.ace      writer, solid, default level
//   ace_bench decode OUT.ace FILE.gz       our decoder vs zlib and libdeflate
//   ace_bench extract OUT.ace              one full extraction (for peak memory)
//   ace_bench idle                         the same process doing nothing
#include <libdeflate.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ace/decompressor.h"
#include "ace/extract.h"
#include "pack/ace_writer.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Reads the whole file into memory; if the file cannot be opened the stream fails at once and the
// result is simply empty.
Bytes Load(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Process CPU time from std::clock, so time spent waiting on the disk or other processes is not
// counted in any speed figure.
double Cpu() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Runs f the given number of times and returns the shortest CPU time; the 1e9 start is replaced by
// the first run, and with zero runs it comes back unchanged.
template <typename F>
double Best(int runs, F f) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const double t0 = Cpu();
    f();
    best = std::min(best, Cpu() - t0);
  }
  return best;
}

// Every file is loaded into memory before timing, so the one timed call covers only
// WriteAceArchive; input counts file bytes only, and 50,000,000 bytes written in 0.5 s print as
// compress_mb_s 100.00.
int Compress(const char* folder, const char* out) {
  std::vector<AceEntryInput> entries;
  std::string error;
  if (!CollectFolder(folder, "", entries, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  size_t input = 0;
  for (auto& e : entries) {
    if (e.directory) continue;
    e.data = Load(e.hostPath.c_str());
    e.useData = true;
    input += e.data.size();
  }
  AceWriteOptions o;
  o.solid = true;
  Bytes archive;
  int files = 0;
  bool ok = true;
  const double t = Best(1, [&] { ok = WriteAceArchive(entries, o, archive, files, error); });
  if (!ok) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  std::printf("input_bytes %zu\nentries %d\nace_bytes %zu\ncompress_mb_s %.2f\n", input, files, archive.size(),
              input / t / 1e6);
  return 0;
}

// Our decoder, entry by entry straight from memory, as the extraction drives it.
const uint8_t* packedAt = nullptr;
// Cursor into the archive bytes that FromMemory reads from; DecodeAll points it at one entry's
// packed data before each BeginEntry.
size_t packedLeft = 0;
// Hands out at most packedLeft bytes and advances the cursor, so it returns 0 once the current
// entry's packed data is used up.
size_t FromMemory(uint8_t* buffer, size_t n) {
  n = std::min(n, packedLeft);
  std::memcpy(buffer, packedAt, n);
  packedAt += n, packedLeft -= n;
  return n;
}

// Little-endian reads; Le32 joins two 16-bit halves, low half first.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Skips the archive's first block, whose body size is stored at byte 2 after a 4-byte prefix (a
// size of 40 puts the first entry at 44), then walks each block: body size at prefix offset 2,
// then the packed data right after the body; returns the total of all decoded bytes.
size_t DecodeAll(const Bytes& a) {
  size_t at = 4 + Le16(&a[2]);
  const bool solid = Le16(&a[5]) & 0x8000;
  size_t produced = 0;
  uint8_t chunk[kChunkSize];
  // The decoder is reset and its window allocated once for the whole walk rather than per entry,
  // and the window is freed only after the last entry.
  ResetDecompressor();
  AllocateWindow();
  while (at + 4 <= a.size()) {
    const uint8_t* b = &a[at + 4];
    const size_t bodySize = Le16(&a[at + 2]);
    const uint32_t packed = Le32(b + 3), unpacked = Le32(b + 7);
    packedAt = b + bodySize;
    packedLeft = packed;
    BeginEntry(b[23], uint16_t(Le16(b + 25)), unpacked, solid, FromMemory);
    while (size_t n = DecodeChunk(chunk, kChunkSize)) produced += n;
    // Next block starts after this one's prefix, body and packed data; the loop stops once fewer
    // than four bytes remain.
    at += 4 + bodySize + packed;
  }
  FreeWindow();
  return produced;
}

// The gzip file is expected to hold the same data as the ACE archive: both other decoders write
// into a buffer sized from our decoded byte count plus 1 MiB, and zlib's speed is also computed
// from that count.
int Decode(const char* acePath, const char* gzPath) {
  const Bytes ace = Load(acePath), gz = Load(gzPath);
  size_t size = 0;
  const double tAce = Best(3, [&] { size = DecodeAll(ace); });
  Bytes out(size + (1 << 20));
  const double tZlib = Best(3, [&] {
    z_stream z{};
    // Window bits 15 plus 16 make zlib expect a gzip wrapper; the whole output fits, so one
    // inflate call with Z_FINISH decodes everything.
    inflateInit2(&z, 31);
    z.next_in = const_cast<Bytes::value_type*>(gz.data());
    z.avail_in = uInt(gz.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
  });
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  size_t got = 0;
  const double tDeflate =
      Best(3, [&] { libdeflate_gzip_decompress(d, gz.data(), gz.size(), out.data(), out.size(), &got); });
  libdeflate_free_decompressor(d);
  std::printf("decoded_bytes %zu\nace_decode_mb_s %.1f\nzlib_inflate_mb_s %.1f\nlibdeflate_mb_s %.1f\n", size,
              size / tAce / 1e6, size / tZlib / 1e6, got / tDeflate / 1e6);
  return 0;
}

// Opened by Extract; every placed file receives its own dup of it.
int devNull = -1;
// Entries with attribute bit 0x10 get -1 and no descriptor; all others get a fresh duplicate of
// /dev/null, so each can be closed on its own while the data goes nowhere.
int ToNull(const char*, uint32_t attributes, uint32_t) { return attributes & 0x10 ? -1 : dup(devNull); }
void NoStamp(const char*, uint32_t) {}
void NoRemove(const char*) {}
void Say(const char* text) { std::fprintf(stderr, "%s\n", text); }

// Seeks to the end only so ftell gives the archive length, then sets up the shared state and
// callbacks the extractor uses before one ExtractPackage call; the extractor's error code becomes
// the exit status.
int Extract(const char* acePath) {
  std::FILE* f = std::fopen(acePath, "rb");
  if (!f) return 1;
  std::fseek(f, 0, SEEK_END);
  ResetSharedState();
  PayloadStream = f;
  ArchiveStart = 0;
  ArchiveLength = int32_t(std::ftell(f));
  devNull = open("/dev/null", O_WRONLY);
  PlacementCallback = ToNull;
  StampCallback = NoStamp;
  RemoveCallback = NoRemove;
  ExtractMessageHook = Say;
  InstallState = RunState::Running;
  ResetExtractor();
  ExtractPackage(nullptr, 2);
  std::printf("extract_error %d files %d\n", ExtractError, int(FilesDone));
  return ExtractError;
}
}  // namespace

// A mode with the wrong number of arguments falls through to the usage text and exit status 2;
// idle exits at once as a baseline.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "compress" && argc == 4) return Compress(argv[2], argv[3]);
  if (mode == "decode" && argc == 4) return Decode(argv[2], argv[3]);
  if (mode == "extract" && argc == 3) return Extract(argv[2]);
  if (mode == "idle") return 0;
  std::fprintf(stderr, "usage: ace_bench compress FOLDER OUT.ace | decode OUT.ace FILE.gz | extract OUT.ace | idle\n");
  return 2;
}
