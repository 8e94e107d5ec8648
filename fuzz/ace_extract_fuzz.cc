// Any bytes as a package archive: the reader, the decoder and the driver must
// neither crash nor hang, and no entry may grow past its announced size.
//
// "ace_extract_fuzz --make-seeds DIR" writes archives from our writer (stored,
// compressed, solid, with comments) as a starting corpus.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ace/extract.h"
#include "pack/ace_writer.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "shared/state.h"

namespace {
std::FILE* stream = nullptr;

int Sink(const char*, uint32_t, uint32_t) { return open("/dev/null", O_WRONLY); }
void Quiet(const char*) {}

std::vector<uint8_t> Sample(int seed, size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t x = uint32_t(seed) * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    // Text-like with repeats, so the matcher has work to do.
    data[i] = (x >> 28) < 10 && i > 40 ? data[i - 1 - (x >> 8) % 40] : uint8_t('a' + (x >> 24) % 26);
  }
  return data;
}

void MakeSeeds(const char* dir) {
  int n = 0;
  for (int variant = 0; variant < 6; ++variant) {
    std::vector<AceEntryInput> entries;
    for (int k = 0; k < 3; ++k) {
      AceEntryInput e;
      e.name = "USERDIR\\dir\\file" + std::to_string(k) + ".txt";
      e.data = Sample(variant * 3 + k, size_t(200 + 3000 * k * variant));
      e.useData = true;
      e.dosTime = 0x5A8B6C21;
      if (variant == 5) e.comment = "file comment";
      entries.push_back(e);
    }
    AceWriteOptions options;
    options.solid = variant & 1;
    options.store = variant == 2;
    if (variant >= 4) options.comment = "archive comment, archive comment";
    std::vector<uint8_t> out;
    int count = 0;
    std::string error;
    if (!WriteAceArchive(entries, options, out, count, error)) continue;
    std::string path = std::string(dir) + "/seed" + std::to_string(n++) + ".ace";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(out.data(), 1, out.size(), f);
      std::fclose(f);
    }
  }
  std::printf("%d seeds written to %s\n", n, dir);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i + 1 < *argc; ++i)
    if (!std::strcmp((*argv)[i], "--make-seeds")) {
      MakeSeeds((*argv)[i + 1]);
      std::exit(0);
    }
  int fd = memfd_create("ace_fuzz", 0);
  stream = fd >= 0 ? fdopen(fd, "w+b") : std::tmpfile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(fileno(stream), 0) != 0) return 0;
  std::rewind(stream);
  std::fwrite(data, 1, size, stream);
  std::fflush(stream);
  PayloadStream = stream;
  ArchiveStart = 0;
  ArchiveLength = int32_t(size);
  PlacementCallback = Sink;
  StampCallback = nullptr;
  RemoveCallback = nullptr;
  ExtractMessageHook = Quiet;
  ResetSharedState();
  InstallState = RunState::Running;
  ResetExtractor();
  // An odd first byte also exercises the single-file walk.
  ExtractPackage(size && (data[0] & 1) ? "USERDIR\\dir\\file2.txt" : nullptr, 2);
  return 0;
}
