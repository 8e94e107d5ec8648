// Marker search over the program's own file.
//
// The search has always been defined by a 512-byte window that slides by 256
// bytes: a position is a hit only when the marker lies whole inside a window
// with at least one byte of that window behind it. For markers of up to 256
// characters that amounts to one rule: the first offset p with the marker at p
// and at least one byte of the file behind p + length. (A marker that ends
// exactly at the end of the file is therefore never found.)
//
// Payloads reach hundreds of megabytes and the search runs from offset 0 on
// every lookup, so the scan reads large blocks and lets memmem do the
// comparing; the last `length` bytes of a block are carried into the next one,
// which both catches straddling markers and keeps the "a byte must follow"
// rule exact at block edges.
#include "payload/payload.h"

#include <cstring>
#include <memory>

std::FILE* PayloadStream = nullptr;

// Generated from "QUIVOX-HEADER" and "QUIVOX-ACE": each byte as 'A' + high
// nibble, 'A' + low nibble. Tests decode them back.
const char kEncodedHeaderPrefix[] = "FBFFEJFGEPFICNEIEFEBEEEFFC";
const char kEncodedPackagePrefix[] = "FBFFEJFGEPFICNEBEDEF";

char* DecodeMarkerPrefix(const char* encoded) {
  const size_t length = std::strlen(encoded);
  char* out = new char[length / 2 + 1];
  size_t n = 0;
  for (size_t i = 0; encoded[i] != '\0' && encoded[i + 1] != '\0'; i += 2) {
    const unsigned high = static_cast<unsigned char>(encoded[i]) - 'A';
    const unsigned low = static_cast<unsigned char>(encoded[i + 1]) - 'A';
    out[n++] = static_cast<char>((high * 16 + low) & 0xFF);
  }
  out[n] = '\0';
  return out;
}

namespace {
constexpr size_t kBlockSize = size_t{1} << 20;
constexpr int64_t kLargestOffset = INT32_MAX;
}  // namespace

int32_t FindMarkerInStream(std::FILE* stream, const char* marker, size_t length) {
  if (stream == nullptr || length > kMaxMarkerLength) return -1;
  if (std::fseek(stream, 0, SEEK_SET) != 0) return -1;

  // buffer holds file bytes [blockStart, blockStart + filled).
  std::unique_ptr<char[]> buffer(new char[kBlockSize + kMaxMarkerLength]);
  int64_t blockStart = 0;
  size_t filled = 0;
  for (;;) {
    const size_t got = std::fread(buffer.get() + filled, 1, kBlockSize, stream);
    if (got == 0) return -1;  // end of file or read error: nothing follows any carried byte
    filled += got;
    // Hits must end before the last byte held, so that a byte follows them.
    const size_t searchable = filled - 1;
    if (searchable >= length) {
      const void* hit = length == 0 ? buffer.get()
                                    : memmem(buffer.get(), searchable, marker, length);
      if (hit != nullptr) {
        const int64_t offset = blockStart + (static_cast<const char*>(hit) - buffer.get());
        return offset > kLargestOffset ? -1 : static_cast<int32_t>(offset);
      }
    }
    // Start positions not yet fully examined are the last `length` ones.
    const size_t keep = length < filled ? length : filled;
    std::memmove(buffer.get(), buffer.get() + filled - keep, keep);
    blockStart += static_cast<int64_t>(filled - keep);
    filled = keep;
    if (blockStart > kLargestOffset) return -1;
  }
}

int32_t FindMarker(const char* marker) {
  return FindMarkerInStream(PayloadStream, marker, std::strlen(marker));
}
