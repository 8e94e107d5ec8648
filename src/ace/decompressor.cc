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
#include <bit>
#include <cstring>
#include <new>

#include "ace/crc.h"
#include "ace/tables.h"

Decompressor Decoder;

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

// The symbol loop's view of the BitInput: the bits from the current position
// on, first bit on top, in a 64-bit register that is topped up a word at a
// time without a branch. Words come from the same buffer and the buffer is
// refilled at exactly the bit where BitInput::Skip would refill it, so the
// source sees the same reads at the same moments.
//
// Bits of buf below the `avail` counted ones are either 0 or the stream's own
// next bits, so topping up may OR the same bits in again.
struct FastBits {
  BitInput& in;
  uint64_t buf = 0;
  int avail = 0;  // counted bits of buf
  int next = 0;   // the word that follows the counted bits

  explicit FastBits(BitInput& input) : in(input) { Load(); }

  void Load() {
    next = in.index;
    avail = 0;
    buf = 0;
    Fill();
    buf <<= in.bit;
    avail -= in.bit;
  }
  void Store() const {
    const int pos = next * 32 - avail;
    in.SetPosition(pos >> 5, pos & 31);
  }
  // Afterwards at least 32 bits are counted. When fewer are, the position
  // lies in word next - 1 <= 1021, so both words read lie in the buffer.
  void Fill() {
    const uint64_t due = avail < 32 ? ~uint64_t(0) : 0;
    uint64_t pair;
    std::memcpy(&pair, in.word + std::min(next, kRefillWord), 8);
    if constexpr (std::endian::native == std::endian::little) pair = std::rotl(pair, 32);
    buf |= (pair >> avail) & due;
    next += int(due & 1);
    avail += int(due & 32);
  }
  uint32_t Peek(int n) const { return uint32_t(buf >> (64 - n)); }
  void Consume(int n) {
    buf <<= n;
    avail -= n;
    if (next * 32 - avail >= kRefillBits) [[unlikely]] {
      const int pos = next * 32 - avail;
      in.index = pos >> 5;
      in.bit = pos & 31;
      in.Refill();
      next -= kRefillWord;
    }
  }
  uint32_t Read(int n) {
    const uint32_t v = n ? Peek(n) : 0;
    Consume(n);
    return v;
  }
};

// Copies a match front to back exactly as a byte loop would, in C-byte
// pieces; the source lies at least C bytes away in either direction, so no
// piece reads what it writes. The last piece may overlap the one before and
// rewrites the same values; nothing past the match is touched, since those
// bytes are still dictionary.
template <int C>
void CopyPieces(uint8_t* to, const uint8_t* from, int length) {
  for (int i = 0; i + C < length; i += C) std::memcpy(to + i, from + i, C);
  std::memcpy(to + length - C, from + length - C, C);
}

void CopyMatch(uint8_t* to, const uint8_t* from, int length, uint32_t gap, uint32_t size) {
  if (gap >= 16 && gap <= size - 16 && length >= 16) {
    CopyPieces<16>(to, from, length);
  } else if (gap >= 8 && gap <= size - 8 && length >= 8) {
    CopyPieces<8>(to, from, length);
  } else if (gap >= 4 && gap <= size - 4 && length >= 4) {
    CopyPieces<4>(to, from, length);
  } else if (gap == 1) {
    std::memset(to, from[0], size_t(length));
  } else {
    for (int i = 0; i < length; ++i) to[i] = from[i];
  }
}

// Decodes until at least target bytes have gone into the window. Returns the
// count, or target when a block head cannot be read.
int64_t DecodeSymbols(Decompressor& d, int64_t target) {
  FastBits in(d.bits);
  uint8_t* const window = d.window;
  const uint32_t mask = d.mask, size = mask + 1;
  uint32_t wp = d.writePos;
  int64_t produced = 0;
  while (produced < target) {
    if (d.blockCount == 0) {
      in.Store();
      const bool ok = ReadBlockHead(d);
      in.Load();
      if (!ok) {
        produced = target;
        break;
      }
    }
    in.Fill();
    const uint32_t entry = d.mainFast[in.Peek(kTableBits)];
    const int s = int(entry & ((1u << kSymbolBits) - 1));
    in.Consume(int(entry >> kSymbolBits));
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
      // At most 11 bits of the 32 are gone: the extra bits (up to 21) are there.
      const int b = s - 260;
      dist = b <= 1 ? uint32_t(b) : (1u << (b - 1)) + in.Read(b - 1);
      d.ring = (d.ring + 1) & 3;
      d.distances[d.ring] = dist;
      length = dist <= 255 ? 2 : dist <= 8191 ? 3 : 4;
    }
    in.Fill();
    const uint32_t lengthEntry = d.lengthFast[in.Peek(kTableBits)];
    in.Consume(int(lengthEntry >> kSymbolBits));
    length += int(lengthEntry & ((1u << kSymbolBits) - 1));

    uint32_t src = (wp - dist - 1) & mask;
    if (src + kMaxMatch < size && wp + kMaxMatch < size) {
      // No wrap can happen within the match: copy without masking.
      CopyMatch(window + wp, window + src, length, (wp - src) & mask, size);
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
  in.Store();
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
  std::memset(d.mainFast, 0, sizeof d.mainFast);
  std::memset(d.lengthFast, 0, sizeof d.lengthFast);
  d.bits.Reset();
}
