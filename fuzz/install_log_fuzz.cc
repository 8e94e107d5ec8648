// Installation log readers: the section search and the record walk over any
// file content.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/install_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::tmpfile();
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  for (const char* product : {"Kelvaro ZOVA Graphics", ""}) {
    long at = FindCurrentSection(f, product, "2.1");
    size_t records = 0;
    bool found = ForEachSectionRecord(f, product, "2.1", [&](const LogLine& line) {
      if (line.text.empty() || line.text.size() > 8195) std::abort();
      ++records;
    });
    if (found != (at >= 0)) std::abort();
  }
  std::fclose(f);
  return 0;
}
