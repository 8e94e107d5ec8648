// Symbols are decoded straight into the window and each chunk is copied out
// of it afterwards, so a match never needs a second buffer and a solid
// archive's next entry finds the dictionary exactly where the last one ended.
//
// Corrupt input is contained three ways: every table index is masked to its
// table size, the output of an entry stops at its announced size, and an
// entry ends as soon as its bits run past the packed data actually delivered
// (decoding stale buffer words could only pad the file with garbage).
#include "ace/decompressor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ace/crc.h"
#include "ace/tables.h"

Decompressor Decoder;

namespace {
constexpr int kMaxMatch = 259;

uint8_t* AllocateZeroed(size_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

bool ReadBlockHead(Decompressor& d) {
  if (!ReadCodeTable(d.bits, kTableBits, d.mainTable, d.mainLengths, kMainSymbols - 1)) return false;
  if (!ReadCodeTable(d.bits, kTableBits, d.lengthTable, d.lengthLengths, kLengthSymbols - 1))
    return false;
  d.blockCount = uint16_t(d.bits.Read(15));
  return true;
}

// Decodes until at least target bytes have gone into the window. Returns the
// count, or target when a block head cannot be read.
int64_t DecodeSymbols(Decompressor& d, int64_t target) {
  BitInput& in = d.bits;
  uint8_t* const window = d.window;
  const uint32_t mask = d.mask, size = mask + 1;
  uint32_t wp = d.writePos;
  int64_t produced = 0;
  while (produced < target) {
    if (d.blockCount == 0 && !ReadBlockHead(d)) {
      produced = target;
      break;
    }
    const int s = d.mainTable[in.Peek(kTableBits)];
    in.Skip(d.mainLengths[s]);
    --d.blockCount;
    if (s < 256) {
      window[wp] = uint8_t(s);
      wp = (wp + 1) & mask;
      ++produced;
      continue;
    }
    uint32_t dist;
    int length;
    if (s < 260) {
      const int k = s - 256;
      dist = d.distances[(d.ring - k) & 3];
      for (int c = k; c >= 1; --c) d.distances[(d.ring - c) & 3] = d.distances[(d.ring - c + 1) & 3];
      d.distances[d.ring] = dist;
      length = k < 2 ? 2 : 3;
    } else {
      const int b = s - 260;
      dist = b <= 1 ? uint32_t(b) : (1u << (b - 1)) + in.Read(b - 1);
      d.ring = (d.ring + 1) & 3;
      d.distances[d.ring] = dist;
      length = dist <= 255 ? 2 : dist <= 8191 ? 3 : 4;
    }
    const int l = d.lengthTable[in.Peek(kTableBits)];
    in.Skip(d.lengthLengths[l]);
    length += l;

    uint32_t src = (wp - dist - 1) & mask;
    if (src + kMaxMatch < size && wp + kMaxMatch < size) {
      // No wrap can happen within the match: copy without masking. Byte by
      // byte, because a match may overlap the bytes it produces.
      uint8_t* to = window + wp;
      const uint8_t* from = window + src;
      int i = 0;
      // Eight at a time when the source lies that far from the write position
      // in the window (a distance beyond the window wraps, so only the masked
      // gap counts, in either direction); never past the match's end, whose
      // following bytes are still dictionary.
      const uint32_t gap = (wp - src) & mask;
      if (gap >= 8 && gap <= size - 8)
        for (; i + 8 <= length; i += 8) std::memcpy(to + i, from + i, 8);
      for (; i < length; ++i) to[i] = from[i];
      wp += uint32_t(length);
    } else {
      for (int i = 0; i < length; ++i) {
        window[wp] = window[src];
        wp = (wp + 1) & mask;
        src = (src + 1) & mask;
      }
    }
    produced += length;
  }
  d.writePos = wp & mask;
  return produced;
}

size_t DecodeStored(Decompressor& d, uint8_t* buffer, size_t capacity) {
  size_t want = size_t(std::min<int64_t>(int64_t(capacity), d.remaining));
  size_t got = 0;
  while (got < want) {
    size_t piece = std::min<size_t>(want - got, 1024);
    size_t n = d.bits.source ? std::min(d.bits.source(buffer + got, piece), piece) : 0;
    if (n == 0) break;
    got += n;
  }
  d.remaining -= int64_t(got);
  // Later entries of a solid archive may copy from a stored one.
  for (size_t i = 0; i < got;) {
    size_t piece = std::min<size_t>(got - i, d.mask + 1 - d.writePos);
    std::memcpy(d.window + d.writePos, buffer + i, piece);
    d.writePos = (d.writePos + uint32_t(piece)) & d.mask;
    i += piece;
  }
  return got;
}
}  // namespace

WindowAllocFn WindowAllocator = AllocateZeroed;

bool AllocateWindow() {
  FreeWindow();
  for (int e = kWindowExponent; e >= kMinWindowExponent; --e) {
    if (uint8_t* w = WindowAllocator(size_t(1) << e)) {
      Decoder.window = w;
      Decoder.exponent = e;
      Decoder.mask = (1u << e) - 1;
      Decoder.writePos = 0;
      Decoder.firstEntry = true;
      return true;
    }
  }
  return false;
}

void FreeWindow() {
  delete[] Decoder.window;
  Decoder.window = nullptr;
  Decoder.exponent = 0;
  Decoder.mask = 0;
  Decoder.writePos = 0;
}

bool BeginEntry(int method, uint16_t parameters, uint32_t unpackedSize, bool solid,
                PackedSource source) {
  Decompressor& d = Decoder;
  d.crc = kCrcStart;
  d.remaining = unpackedSize;
  d.method = method;
  d.bits.source = source;
  if (!d.window) return false;
  if (method == 1) {
    if ((parameters & 15) + 10 > d.exponent) return false;
    d.bits.Start(source);
    d.blockCount = 0;
  }
  if (!solid || d.firstEntry) d.writePos = 0;
  std::fill(d.distances, d.distances + 4, 0u);
  d.ring = 0;
  d.firstEntry = false;
  return true;
}

size_t DecodeChunk(uint8_t* buffer, size_t capacity) {
  Decompressor& d = Decoder;
  if (d.remaining <= 0 || !d.window || capacity < kChunkSize) return 0;
  size_t count;
  if (d.method == 0) {
    count = DecodeStored(d, buffer, capacity);
  } else if (d.method == 1) {
    if (d.bits.Overrun()) return 0;
    const uint32_t start = d.writePos;
    const int64_t target = std::min<int64_t>(int64_t(capacity) - kMaxMatch, d.remaining);
    const int64_t produced = target > 0 ? DecodeSymbols(d, target) : 0;
    count = size_t(std::min(produced, d.remaining));
    const size_t first = std::min<size_t>(count, d.mask + 1 - start);
    std::memcpy(buffer, d.window + start, first);
    std::memcpy(buffer + first, d.window, count - first);
    d.remaining -= produced;
  } else {
    return 0;
  }
  d.crc = Crc32Update(d.crc, buffer, count);
  return count;
}

void DecodeComment(const uint8_t* packed, size_t packedSize, size_t room, char* text) {
  if (room == 0) return;
  std::memset(text, 0, room);
  if (packedSize == 0) return;
  Decompressor& d = Decoder;
  BitInput& in = d.bits;
  in.StartFromMemory(packed, packedSize);
  size_t size = in.Read(15);
  if (size >= room) size = room - 1;
  if (!ReadCodeTable(in, kTableBits, d.mainTable, d.mainLengths, kMainSymbols - 1)) {
    text[0] = 0;
    return;
  }
  // A match copies from where the same two preceding bytes were seen last.
  uint16_t seen[511] = {};
  size_t j = 0;
  for (size_t i = 0; i < size;) {
    if (i > 1) {
      size_t slot = size_t(uint8_t(text[i - 2])) + uint8_t(text[i - 1]);
      j = seen[slot];
      seen[slot] = uint16_t(i);
    }
    int s = d.mainTable[in.Peek(kTableBits)];
    in.Skip(d.mainLengths[s]);
    if (s <= 255) {
      text[i++] = char(s);
    } else {
      for (int n = s - 254; n > 0 && i < size; --n) text[i++] = text[j++];
    }
  }
  text[size] = 0;
}

void ResetDecompressor() {
  FreeWindow();
  Decompressor& d = Decoder;
  d.firstEntry = false;
  d.method = 0;
  d.remaining = 0;
  d.crc = 0;
  std::fill(d.distances, d.distances + 4, 0u);
  d.ring = 0;
  d.blockCount = 0;
  std::memset(d.mainLengths, 0, sizeof d.mainLengths);
  std::memset(d.lengthLengths, 0, sizeof d.lengthLengths);
  std::memset(d.mainTable, 0, sizeof d.mainTable);
  std::memset(d.lengthTable, 0, sizeof d.lengthTable);
  d.bits.Reset();
}
