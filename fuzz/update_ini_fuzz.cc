// Any bytes as an update information file, read line by line.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "update/update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the comment, separator and quote characters, so
  // that unusual choices are read too; the update check's are the usual.
  const char comment = data[0] & 1 ? '#' : static_cast<char>(data[0]);
  const char separator = data[0] & 2 ? '=' : static_cast<char>(data[0] >> 1);
  const char quote = data[0] & 4 ? '"' : static_cast<char>(data[0] >> 2);
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1 ? size - 1 : 1, "rb");
  if (file == nullptr) return 0;
  char line[256], key[256], value[256], rest[256];
  int lines = 0;
  while (ParseIniLine(file, comment, separator, quote, line, key, value, rest) == 0) {
    // Every part is a text that fits its buffer.
    if (strnlen(line, 256) > 254 || strnlen(key, 256) > 255 || strnlen(value, 256) > 255 ||
        strnlen(rest, 256) > 255)
      __builtin_trap();
    if (++lines > static_cast<int>(size) + 1) __builtin_trap();  // every call consumes input
  }
  std::fclose(file);
  return 0;
}
