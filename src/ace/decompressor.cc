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
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "ace/crc.h"
#include "ace/tables.h"

namespace {
constexpr int kMaxMatch = 259;
constexpr int kRefillBits = kRefillWord * 32;

uint8_t* AllocateZeroed(size_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

// A lookup yields the symbol and the bits to skip together. Only symbols that
// are in the table can be looked up, and those have codes of at most
// kTableBits bits; the clamp just keeps any other state harmless.
void PackTable(const uint16_t* table, const uint8_t* lengths, uint16_t* fast) {
  for (int i = 0; i < (1 << kTableBits); ++i) {
    const int s = table[i];
    fast[i] = uint16_t(s | std::min<int>(lengths[s], kTableBits) << kSymbolBits);
  }
}

bool ReadBlockHead(Decompressor& d) {
  if (!ReadCodeTable(d.bits, kTableBits, d.mainTable, d.mainLengths, kMainSymbols - 1)) return false;
  if (!ReadCodeTable(d.bits, kTableBits, d.lengthTable, d.lengthLengths, kLengthSymbols - 1))
    return false;
  d.blockCount = uint16_t(d.bits.Read(15));
  PackTable(d.mainTable, d.mainLengths, d.mainFast);
  PackTable(d.lengthTable, d.lengthLengths, d.lengthFast);
  return true;
}

// Copies a match front to back exactly as a byte loop would. When the source
// lies at least 16 (or 8) bytes away in either direction, no piece reads what
// it writes, so whole pieces can go; the last one may run past the match,
// over bytes that are still dictionary, so those are saved and put back.
// The caller guarantees room for that within the window.
template <int C>
void CopyPieces(uint8_t* to, const uint8_t* from, int length) {
  uint8_t behind[C];
  std::memcpy(behind, to + length, C);
  int i = 0;
  do {
    uint8_t piece[C];
    std::memcpy(piece, from + i, C);
    std::memcpy(to + i, piece, C);
    i += C;
  } while (i < length);
  std::memcpy(to + length, behind, C);
}

void CopyMatch(uint8_t* to, const uint8_t* from, int length, uint32_t gap, uint32_t size) {
  if (gap >= 16 && gap <= size - 16) {
    CopyPieces<16>(to, from, length);
  } else if (gap >= 8 && gap <= size - 8) {
    CopyPieces<8>(to, from, length);
  } else if (gap == 1) {
    std::memset(to, from[0], size_t(length));
  } else {
    for (int i = 0; i < length; ++i) to[i] = from[i];
  }
}

// New-distance symbols 260 + b: the distance's fixed part and its extra bits.
struct DistanceClass {
  uint32_t base;
  int extra;
};
constexpr auto kDistanceClasses = [] {
  std::array<DistanceClass, kMainSymbols - 260> c{};
  for (int b = 0; b < int(c.size()); ++b)
    c[size_t(b)] = b <= 1 ? DistanceClass{uint32_t(b), 0} : DistanceClass{1u << (b - 1), b - 1};
  return c;
}();

// Decodes until at least target bytes have gone into the window. Returns the
// count, or target when a block head cannot be read.
//
// The loop keeps everything it touches per symbol in locals, since every
// byte stored into the window could otherwise alias the decoder's fields.
// The bits from the current position on sit first bit on top in a 64-bit
// register that is topped up a word at a time without a branch; the words
// come from the BitInput's buffer. Bits of buf below the `avail` counted ones
// are either 0 or the stream's own next bits, so a top-up may OR the same
// bits in again.
//
// The buffer is refilled when the position has reached word 1022, as
// BitInput::Skip does, but only at the next top-up (or when the loop hands
// the position back): nothing the source or the driver could see happens in
// between, and the bits already in the register are the same either way.
int64_t DecodeSymbols(Decompressor& d, int64_t target) {
  BitInput& bits = d.bits;
  uint64_t buf = 0;
  int avail = 0;  // counted bits of buf
  int next = 0;   // the word that follows the counted bits
  auto refillIfDue = [&] {
    if (next < kRefillWord) return;  // the position lies before word 1022
    const int pos = next * 32 - avail;
    if (pos >= kRefillBits) [[unlikely]] {
      bits.index = pos >> 5;
      bits.bit = pos & 31;
      bits.Refill();
      next -= kRefillWord;
    }
  };
  // Afterwards at least 32 bits are counted. The pair read starts at word
  // next <= 1023; its second word only counts when fewer than 32 bits were
  // counted, and then next <= 1022.
  auto fill = [&] {
    refillIfDue();
    uint64_t pair;
    std::memcpy(&pair, bits.word + next, 8);
    if constexpr (std::endian::native == std::endian::little) pair = std::rotl(pair, 32);
    buf |= pair >> avail;
    next += (avail >> 5) ^ 1;
    avail |= 32;
  };
  auto load = [&] {
    next = bits.index;
    avail = 0;
    buf = 0;
    fill();
    buf <<= bits.bit;
    avail -= bits.bit;
  };
  auto store = [&] {
    refillIfDue();
    const int pos = next * 32 - avail;
    bits.SetPosition(pos >> 5, pos & 31);
  };
  auto peek = [&](int n) { return uint32_t(buf >> (64 - n)); };
  auto consume = [&](uint32_t n) {
    buf <<= n;
    avail -= int(n);
  };

  uint8_t* const window = d.window;
  const uint32_t mask = d.mask, size = mask + 1;
  const uint16_t* const mainFast = d.mainFast;
  const uint16_t* const lengthFast = d.lengthFast;
  constexpr uint32_t kSymbolMask = (1u << kSymbolBits) - 1;
  // Write position counted without wrapping; the window index is its low bits.
  const uint32_t start = d.writePos;
  uint32_t out = start;
  const uint32_t goal = uint32_t(target);  // at most one chunk
  uint32_t recent[4] = {d.distances[0], d.distances[1], d.distances[2], d.distances[3]};
  int ring = d.ring;
  uint16_t left = d.blockCount;
  bool failed = false;
  load();
  while (out - start < goal) {
    if (left == 0) {
      store();
      const bool ok = ReadBlockHead(d);
      left = d.blockCount;
      load();
      if (!ok) {
        failed = true;
        break;
      }
    }
    fill();
    uint32_t entry = mainFast[peek(kTableBits)];
    consume(entry >> kSymbolBits);
    --left;
    uint32_t s = entry & kSymbolMask;
    if (s < 256) {
      window[out++ & mask] = uint8_t(s);
      // Literals come in runs; at least 21 bits are still counted, enough
      // for one more symbol without a top-up.
      if (left == 0 || out - start >= goal) continue;
      entry = mainFast[peek(kTableBits)];
      s = entry & kSymbolMask;
      if (s < 256) {
        consume(entry >> kSymbolBits);
        --left;
        window[out++ & mask] = uint8_t(s);
        continue;
      }
      fill();
      entry = mainFast[peek(kTableBits)];
      s = entry & kSymbolMask;
      consume(entry >> kSymbolBits);
      --left;
    }
    uint32_t dist;
    int length;
    if (s < 260) {
      const int k = int(s) - 256;
      dist = recent[(ring - k) & 3];
      for (int c = k; c >= 1; --c) recent[(ring - c) & 3] = recent[(ring - c + 1) & 3];
      recent[ring] = dist;
      length = k < 2 ? 2 : 3;
    } else {
      // At most 11 of the 32 bits are gone: the extra bits (up to 21) are there.
      const DistanceClass c = kDistanceClasses[s - 260];
      dist = c.base + uint32_t((buf >> 1) >> (63 - c.extra));
      consume(uint32_t(c.extra));
      ring = (ring + 1) & 3;
      recent[ring] = dist;
      length = 2 + int(dist > 255) + int(dist > 8191);
    }
    fill();
    const uint32_t lengthEntry = lengthFast[peek(kTableBits)];
    consume(lengthEntry >> kSymbolBits);
    length += int(lengthEntry & kSymbolMask);

    const uint32_t wp = out & mask;
    uint32_t src = (wp - dist - 1) & mask;
    if (src + kMaxMatch + 16 < size && wp + kMaxMatch + 16 < size) {
      // No wrap can happen within the match, nor within the pieces that run
      // past it: copy without masking.
      CopyMatch(window + wp, window + src, length, (wp - src) & mask, size);
    } else {
      for (int i = 0, to = int(wp); i < length; ++i) {
        window[to] = window[src];
        to = (to + 1) & int(mask);
        src = (src + 1) & mask;
      }
    }
    out += uint32_t(length);
  }
  store();
  d.blockCount = left;
  std::copy(recent, recent + 4, d.distances);
  d.ring = ring;
  d.writePos = out & mask;
  return failed ? target : int64_t(out - start);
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

bool Decompressor::AllocateWindow(WindowAllocFn alloc) {
  FreeWindow();
  if (!alloc) alloc = AllocateZeroed;
  for (int e = kWindowExponent; e >= kMinWindowExponent; --e) {
    if (uint8_t* w = alloc(size_t(1) << e)) {
      window = w;
      exponent = e;
      mask = (1u << e) - 1;
      writePos = 0;
      firstEntry = true;
      return true;
    }
  }
  return false;
}

void Decompressor::FreeWindow() {
  delete[] window;
  window = nullptr;
  exponent = 0;
  mask = 0;
  writePos = 0;
}

bool Decompressor::BeginEntry(int method, uint16_t parameters, uint32_t unpackedSize, bool solid,
                              PackedSource source) {
  Decompressor& d = *this;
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

size_t Decompressor::DecodeChunk(uint8_t* buffer, size_t capacity) {
  Decompressor& d = *this;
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
  BitInput in;
  in.Reset();
  in.StartFromMemory(packed, packedSize);
  size_t size = in.Read(15);
  if (size >= room) size = room - 1;
  uint16_t table[1 << kTableBits];
  uint8_t lengths[kMainSymbols];
  if (!ReadCodeTable(in, kTableBits, table, lengths, kMainSymbols - 1)) {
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
    int s = table[in.Peek(kTableBits)];
    in.Skip(lengths[s]);
    if (s <= 255) {
      text[i++] = char(s);
    } else {
      for (int n = s - 254; n > 0 && i < size; --n) text[i++] = text[j++];
    }
  }
  text[size] = 0;
}

void Decompressor::Reset() {
  FreeWindow();
  Decompressor& d = *this;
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
  std::memset(d.mainFast, 0, sizeof d.mainFast);
  std::memset(d.lengthFast, 0, sizeof d.lengthFast);
  d.bits.Reset();
}
