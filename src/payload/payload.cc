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
// every lookup. A regular file is mapped and searched in place, so the scan
// costs about what one read of the file costs; a stream that cannot be mapped
// is read in blocks small enough to stay in the CPU's cache. Either way the
// bytes are filtered 32 or sixteen positions at a time on the marker's first
// and last bytes; only positions that pass both are compared in full. Data
// that keeps passing the filter (long runs of the marker's own bytes) hands
// the rest of the block to memmem, whose work stays linear. The last `length`
// bytes of a block are carried into the next one, which both catches
// straddling markers and keeps the "a byte must follow" rule exact at block
// edges.
#include "payload/payload.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Positions [from, to) whose first and last bytes match, 32 or 16 at a time;
// returns the hit, or sets *stop where it stopped (early on repetitive data:
// more than one false candidate per 16 bytes on average).
#if defined(__x86_64__)
__attribute__((target("avx2"))) const char* FilterAvx2(const char* hay, size_t end,
                                                      const char* needle, size_t length,
                                                      size_t* stop) {
  const __m256i first = _mm256_set1_epi8(needle[0]);
  const __m256i last = _mm256_set1_epi8(needle[length - 1]);
  size_t i = 0, candidates = 0;
  for (; i + length - 1 + 32 <= end; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + length - 1));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(hay + at + 1, needle + 1, length - 2) == 0) return hay + at;
      mask &= mask - 1;
      ++candidates;
    }
    if (candidates > 64 + i / 16) break;
  }
  *stop = i;
  return nullptr;
}
#endif

#if defined(__SSE2__)
const char* FilterSse2(const char* hay, size_t end, const char* needle, size_t length,
                       size_t* stop) {
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[length - 1]);
  size_t i = 0, candidates = 0;
  for (; i + length - 1 + 16 <= end; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + length - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (std::memcmp(hay + at + 1, needle + 1, length - 2) == 0) return hay + at;
      mask &= mask - 1;
      ++candidates;
    }
    if (candidates > 64 + i / 16) break;
  }
  *stop = i;
  return nullptr;
}
#endif

// First occurrence of needle (length >= 2) lying whole in hay, or nullptr.
const char* Search(const char* hay, size_t hayLength, const char* needle, size_t length) {
  size_t i = 0;
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    if (const char* hit = FilterAvx2(hay, hayLength, needle, length, &i)) return hit;
  } else {
    if (const char* hit = FilterSse2(hay, hayLength, needle, length, &i)) return hit;
  }
#elif defined(__SSE2__)
  if (const char* hit = FilterSse2(hay, hayLength, needle, length, &i)) return hit;
#endif
  // The positions the filter did not reach; linear whatever the data.
  return static_cast<const char*>(memmem(hay + i, hayLength - i, needle, length));
}
}  // namespace

namespace {
// The first hit in bytes [0, size) that has at least one byte behind it.
int32_t SearchWhole(const char* bytes, size_t size, const char* marker, size_t length) {
  if (size < 1 || size - 1 < length) return -1;
  const size_t searchable = size - 1;
  const void* hit = length == 0   ? bytes
                    : length == 1 ? std::memchr(bytes, marker[0], searchable)
                                  : Search(bytes, searchable, marker, length);
  if (hit == nullptr) return -1;
  const int64_t offset = static_cast<const char*>(hit) - bytes;
  return offset > kLargestOffset ? -1 : static_cast<int32_t>(offset);
}

// A regular file is searched where it lies in the page cache, without
// copying it; -2 when it cannot be mapped and has to be read instead.
int32_t SearchMapped(int fd, const char* marker, size_t length) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > SIZE_MAX)
    return -2;
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return -2;
  madvise(map, size, MADV_SEQUENTIAL);
  const int32_t found = SearchWhole(static_cast<const char*>(map), size, marker, length);
  munmap(map, size);
  return found;
}
}  // namespace

int32_t FindMarkerInStream(std::FILE* stream, const char* marker, size_t length) {
  if (stream == nullptr || length > kMaxMarkerLength) return -1;
  if (std::fseek(stream, 0, SEEK_SET) != 0) return -1;
  const int32_t mapped = SearchMapped(fileno(stream), marker, length);
  if (mapped != -2) return mapped;
  // Straight from the descriptor where there is one: stdio would add a copy
  // through its own small buffer for some file systems.
  const int fd = fileno(stream);
  int64_t readAt = 0;
  auto readBlock = [&](char* to) -> size_t {
    if (fd < 0) return std::fread(to, 1, kBlockSize, stream);
    for (;;) {
      const ssize_t got = pread(fd, to, kBlockSize, static_cast<off_t>(readAt));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return 0;
      readAt += got;
      return static_cast<size_t>(got);
    }
  };

  // buffer holds file bytes [blockStart, blockStart + filled).
  std::unique_ptr<char[]> buffer(new char[kBlockSize + kMaxMarkerLength]);
  int64_t blockStart = 0;
  size_t filled = 0;
  for (;;) {
    const size_t got = readBlock(buffer.get() + filled);
    if (got == 0) return -1;  // end of file or read error: nothing follows any carried byte
    filled += got;
    // Hits must end before the last byte held, so that a byte follows them.
    const size_t searchable = filled - 1;
    if (searchable >= length) {
      const void* hit = length == 0   ? buffer.get()
                        : length == 1 ? std::memchr(buffer.get(), marker[0], searchable)
                                      : Search(buffer.get(), searchable, marker, length);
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
