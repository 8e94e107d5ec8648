// One line of the update information file.
//
// The server's file is read the way the first releases of the installer read
// it, because the maker's file is written for those readers: a line is taken
// 254 characters at a time, quotes are dropped and only protect separators,
// and nothing is trimmed. Every buffer here is 256 bytes, and a line never
// holds more than 254 characters, so no copy can overrun a buffer whatever
// bytes the server sends.
#include <cstring>

#include "update/update.h"

namespace {
constexpr size_t kLineBuffer = 256;
constexpr int kLineRead = 255;  // fgets keeps one byte for the NUL: 254 characters

void CopyPart(char* out, const char* text) {
  const size_t n = strnlen(text, kUpdateValueSize - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}
}  // namespace

void RemoveCharAt(char* text, size_t index, size_t length) {
  if (index >= length) return;
  // Moves the characters after the index, up to and including text[length]
  // (the terminator of a text of that length), one place to the left.
  std::memmove(text + index, text + index + 1, length - index);
}

int ParseIniLine(std::FILE* file, char comment, char separator, char quote, char* line,
                 char* key, char* value, char* rest) {
  key[0] = value[0] = rest[0] = '\0';
  std::memset(line, 0, kLineBuffer);
  if (std::fgets(line, kLineRead, file) == nullptr) {
    line[0] = '\0';
    return -1;
  }
  line[std::strcspn(line, "\r\n")] = '\0';

  char work[kLineBuffer];
  std::memcpy(work, line, kLineBuffer);
  if (work[0] == comment) return 0;

  size_t length = std::strlen(work);
  size_t valueStart = 0;
  bool insideQuotes = false;
  bool keyFound = false;
  size_t i = 0;
  while (i < length) {
    if (!insideQuotes && work[i] == separator) {
      work[i] = '\0';
      ++i;
      while (i < length && work[i] == separator) ++i;
      if (!keyFound) {
        CopyPart(key, work);
        valueStart = i;
        keyFound = true;
        continue;  // the character after the separators is looked at as well
      }
      CopyPart(value, work + valueStart);
      CopyPart(rest, work + i);
      return 0;
    }
    if (work[i] == quote) {
      RemoveCharAt(work, i, length);
      --length;
      insideQuotes = !insideQuotes;
      continue;
    }
    ++i;
  }
  if (!keyFound)
    CopyPart(key, work);
  else
    CopyPart(value, work + valueStart);
  return 0;
}
