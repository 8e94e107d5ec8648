// Symbols are decoded straight into the window and each chunk is copied out
// of it afterwards, so a match never needs a second buffer and a solid
// archive's next entry finds the dictionary exactly where the last one ended.
//
// Corrupt input is contained three ways: every table index is masked to its
// table size, the output of an entry stops at its announced size, and an
// entry ends as soon as its bits run past the packed data actually delivered
// (decoding stale buffer words could only pad the file with garbage).
//
// Speed comes from taking what can be done per chunk or per block out of the
// per-symbol work:
// - The ring has margins. A chunk's writes run on past the ring's end into
//   the back margin and are moved to the ring's start when the chunk is done;
//   before the ring's start lies a copy of its last bytes, refreshed per
//   chunk. So a match source and destination are plain pointers: no write is
//   masked and no match tests for the wrap (a source far behind the ring's
//   start is moved up by the ring size once).
// - Copies go in whole 16- or 8-byte pieces, the first 32 (or 16) bytes
//   without a test, and may write past the match. That spoils at most the
//   31 ring bytes just ahead of the write position, the oldest ones, which
//   only a distance within a few hundred bytes of the ring size can reach;
//   such a match takes an exact byte path that reads them from a copy taken
//   at the chunk's start, and the chunk's end puts them back.
// - The bits come from a stream-order copy of the bit input's words with one
//   64-bit load per symbol, leaving at least 56 bits: enough for a match's
//   main code, its extra distance bits and its length code (11 + 21 + 11)
//   and the lookup of the next symbol's entry, which is loaded before the
//   match is copied.
// - Table entries carry the bits to consume and the symbol; bit 14 (symbols
//   from 256 on) tells a match from a literal. A block head builds them in
//   one pass into a spare pair of tables, taken over only when both are
//   good, so a failing head leaves the current pair in use, exactly as when
//   the tables were packed afterwards.
// Every path produces exactly what a byte-at-a-time ring decoder produces,
// valid data or not; refills of the bit input happen at the same bit
// positions within the same chunk as with one Skip per code.
#include "ace/decompressor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "ace/crc.h"
#include "ace/match_copy.h"
#include "ace/tables.h"

namespace {
constexpr int kMaxMatch = 259;
constexpr int kRefillBits = kRefillWord * 32;
// Matches at a distance this close to the ring size may read ring bytes a
// copy's overrun spoiled; they take the exact path. It also keeps every
// source moved up by the ring size below the ring's end.
constexpr uint32_t kFarMargin = kWindowFront;
static_assert(kFarMargin >= kMaxMatch + kCopyOverrun + 1);
static_assert(kWindowFront >= kMaxMatch + kCopyOverrun);
static_assert(kWindowBack >= kChunkSize + kCopyOverrun);
static_assert(sizeof(Decompressor::ahead) >= kChunkSize + kCopyOverrun);
constexpr uint16_t kMatchFlag = 1u << (8 + kPackedLengthBits);
constexpr uint32_t kLengthMask = (1u << kPackedLengthBits) - 1;
static_assert(kLengthMask == 63, "entries are subtracted from a count kept modulo 64");

uint8_t* AllocateZeroed(size_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

uint64_t LoadStreamOrder(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

bool ReadBlockHead(Decompressor& d) {
  if (!ReadPackedCodeTable(d.bits, d.spareMain, kMainSymbols - 1)) return false;
  if (!ReadPackedCodeTable(d.bits, d.spareLength, kLengthSymbols - 1)) return false;
  d.blockCount = uint16_t(d.bits.Read(15));
  std::memcpy(d.mainTable, d.spareMain, sizeof d.mainTable);
  std::memcpy(d.lengthTable, d.spareLength, sizeof d.lengthTable);
  return true;
}

// Main symbols from 256 on, by symbol - 256: 256..259 reuse recent distance
// 0..3, 260 + b starts a new distance of class b, whose distance has a fixed
// part and extra bits. A class's distances all have the same base length
// (values up to 255 give 2, up to 8191 give 3, beyond that 4).
struct MatchKind {
  uint32_t base;
  uint16_t extra;
  uint16_t length;
};
constexpr auto kMatchKinds = [] {
  std::array<MatchKind, 32> c{};
  for (int k = 0; k < 4; ++k) c[size_t(k)] = {0, 0, uint16_t(k < 2 ? 2 : 3)};
  for (int b = 0; b < kMainSymbols - 260; ++b) {
    const uint32_t base = b <= 1 ? uint32_t(b) : 1u << (b - 1);
    const uint16_t length = uint16_t(2 + (base > 255) + (base > 8191));
    c[size_t(b + 4)] = {base, uint16_t(b <= 1 ? 0 : b - 1), length};
  }
  return c;
}();

// What one chunk works with.
struct Chunk {
  uint8_t* window;
  uint32_t size;     // of the ring
  uint32_t start;    // ring index where the chunk began
  const uint8_t* ahead;  // the ring from start on as it was
};

// A match whose distance reaches the ring bytes just ahead of the write
// position, byte by byte from where each byte really is: written in this
// chunk (behind start + done in the window, past the ring's end too), kept
// aside in ahead, or untouched in the ring.
void CopyFar(const Chunk& c, uint32_t to, uint32_t distance, uint32_t length) {
  const uint32_t mask = c.size - 1;
  for (uint32_t j = 0; j < length; ++j) {
    const uint32_t at = to + j;
    const uint32_t ring = ((at & mask) - distance - 1) & mask;
    const uint32_t offset = (ring - c.start) & mask;
    uint8_t v;
    if (offset < at - c.start)
      v = c.window[c.start + offset];
    else if (offset < sizeof(Decompressor::ahead))
      v = c.ahead[offset];
    else
      v = c.window[ring];
    c.window[at] = v;
  }
}

// Decodes until at least target bytes have gone into the window from c.start
// on. Returns the window index after the last byte written; failed is set
// when a block head cannot be read.
//
// The loop keeps everything it touches per symbol in locals, since every
// byte stored into the window could otherwise alias the decoder's fields.
// The bits from the current position on sit first bit on top in buf, of
// which the top `have` bits are counted (only have's low six bits mean
// anything: whole table entries are subtracted from it); the bits below them
// are 0 or the stream's own next bits, so a top-up may OR the same bits in
// again. `in` points at the byte after the counted bits.
//
// The bit input is refilled when the position has reached word 1022, as
// BitInput::Skip does, but only at the next top-up (or when the loop hands
// the position back): nothing the source or the driver could see happens in
// between, and the bits already counted are the same either way.
uint32_t DecodeSymbols(Decompressor& d, const Chunk& c, uint32_t target, bool& failed) {
  BitInput& bits = d.bits;
  const uint8_t* in = nullptr;
  uint64_t buf = 0;
  uint32_t have = 0;
  auto refill = [&] {
    buf |= LoadStreamOrder(in) >> (have & 63);
    in += 7 - ((have >> 3) & 7);
    have |= 56;
  };
  auto position = [&] { return int(in - bits.stream) * 8 - int(have & 63); };
  auto load = [&] {
    const int pos = bits.index * 32 + bits.bit;
    in = bits.stream + (pos >> 3);
    buf = 0;
    have = 0;
    refill();
    buf <<= pos & 7;
    have -= uint32_t(pos & 7);
  };
  auto store = [&] {
    int pos = position();
    if (pos >= kRefillBits) {
      bits.index = pos >> 5;
      bits.bit = pos & 31;
      bits.Refill();
      pos -= kRefillBits;
    }
    bits.SetPosition(pos >> 5, pos & 31);
  };
  // Right after a top-up (at least 56 bits counted): a position before word
  // 1022 has in at most 4095 bytes into the buffer, so the counted bits are
  // all the buffer's own.
  auto topUp = [&] {
    refill();
    if (in >= bits.stream + 4095) [[unlikely]] {
      if (position() >= kRefillBits) {
        store();
        load();
      }
    }
  };
  auto peek = [&](int n) { return uint32_t(buf >> (64 - n)); };
  // n may carry more bits above its low six, as whole entries do.
  auto consume = [&](uint32_t n) {
    buf <<= (n & 63);
    have -= n;
  };

  uint8_t* const window = c.window;
  const uint32_t mask = c.size - 1, size = c.size;
  const uint32_t far = size - kFarMargin;
  // Sources below this have the ring size added.
  const uint8_t* const lowest = window - kWindowFront;
  uint8_t* to = window + c.start;
  uint8_t* const end = to + target;
  uint32_t r0 = d.recent[0], r1 = d.recent[1], r2 = d.recent[2], r3 = d.recent[3];
  uint16_t left = d.blockCount;
  load();
  // At the top of the loop at least 43 bits are counted and entry is the
  // main table's entry for them.
  uint32_t entry = d.mainTable[peek(kTableBits)];
  while (to < end) {
    if (left == 0) {
      store();
      const bool ok = ReadBlockHead(d);
      left = d.blockCount;
      load();
      if (!ok) {
        failed = true;
        break;
      }
      entry = d.mainTable[peek(kTableBits)];
    }
    consume(entry);
    --left;
    if (!(entry & kMatchFlag)) {
      *to++ = uint8_t(entry >> kPackedLengthBits);
      topUp();
      entry = d.mainTable[peek(kTableBits)];
      continue;
    }
    const uint32_t kind = (entry >> kPackedLengthBits) & 31;
    const MatchKind k = kMatchKinds[kind];
    uint32_t length = k.length, dist;
    if (kind < 4) {
      // Moves to the front of the recent distances.
      dist = kind == 0 ? r0 : kind == 1 ? r1 : kind == 2 ? r2 : r3;
      if (kind == 3) r3 = r2;
      if (kind >= 2) r2 = r1;
      if (kind >= 1) r1 = r0;
      r0 = dist;
    } else {
      dist = k.base + uint32_t((buf >> 1) >> (63 - k.extra));
      consume(k.extra);
      r3 = r2;
      r2 = r1;
      r1 = r0;
      r0 = dist;
    }
    const uint32_t lengthEntry = d.lengthTable[peek(kTableBits)];
    consume(lengthEntry);
    length += lengthEntry >> kPackedLengthBits;
    topUp();
    entry = d.mainTable[peek(kTableBits)];

    // Only the distance's low bits matter in a ring.
    if (dist >= far) [[unlikely]] {
      dist &= mask;
      if (dist >= far) {
        CopyFar(c, uint32_t(to - window), dist, length);
        to += length;
        continue;
      }
    }
    // In integers: a source below the allocation is no pointer to form.
    uintptr_t from = uintptr_t(to) - dist - 1;
    if (from < uintptr_t(lowest)) from += size;
    CopyMatch(to, reinterpret_cast<const uint8_t*>(from), length, dist + 1);
    to += length;
  }
  store();
  d.blockCount = left;
  d.recent[0] = r0;
  d.recent[1] = r1;
  d.recent[2] = r2;
  d.recent[3] = r3;
  return uint32_t(to - window);
}

// Copies count ring bytes from index `at` on into to, wrapping at the ring's
// end.
void CopyFromRing(uint8_t* to, const uint8_t* ring, uint32_t size, uint32_t at, size_t count) {
  while (count > 0) {
    const size_t piece = std::min<size_t>(count, size - at);
    std::memcpy(to, ring + at, piece);
    to += piece;
    count -= piece;
    at = 0;
  }
}

size_t DecodeCompressed(Decompressor& d, uint8_t* buffer, int64_t target) {
  const uint32_t size = d.mask + 1;
  const Chunk c{d.window, size, d.writePos, d.ahead};
  uint8_t* const window = d.window;
  CopyFromRing(d.ahead, window, size, c.start, sizeof d.ahead);
  std::memcpy(window - kWindowFront, window + size - kWindowFront, kWindowFront);

  bool failed = false;
  const uint32_t out = DecodeSymbols(d, c, uint32_t(target), failed);
  const uint32_t done = out - c.start;
  // A failed head counts the chunk as complete with target bytes: those not
  // decoded are what the ring held.
  const int64_t produced = failed ? target : int64_t(done);
  const size_t count = size_t(std::min(produced, d.remaining));
  const size_t decoded = std::min<size_t>(count, done);
  std::memcpy(buffer, window + c.start, decoded);
  std::memcpy(buffer + decoded, d.ahead + decoded, count - decoded);
  d.remaining -= produced;

  if (out >= size) {
    std::memcpy(window, window + size, out - size);
  } else {
    std::memcpy(window + out, d.ahead + done, kCopyOverrun);
  }
  d.writePos = out & d.mask;
  return count;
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
    if (uint8_t* w = alloc((size_t(1) << e) + kWindowMargins)) {
      allocation = w;
      window = w + kWindowFront;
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
  delete[] allocation;
  allocation = nullptr;
  window = nullptr;
  exponent = 0;
  mask = 0;
  writePos = 0;
}

bool Decompressor::BeginEntry(int entryMethod, uint16_t parameters, uint32_t unpackedSize, bool solid,
                              PackedSource source) {
  crc = kCrcStart;
  remaining = unpackedSize;
  method = entryMethod;
  bits.source = source;
  if (!window) return false;
  if (method == 1) {
    if ((parameters & 15) + 10 > exponent) return false;
    bits.Start(source);
    blockCount = 0;
  }
  if (!solid || firstEntry) writePos = 0;
  std::fill(recent, recent + 4, 0u);
  firstEntry = false;
  return true;
}

size_t Decompressor::DecodeChunk(uint8_t* buffer, size_t capacity) {
  if (remaining <= 0 || !window || capacity < kChunkSize) return 0;
  capacity = kChunkSize;
  size_t count;
  if (method == 0) {
    count = DecodeStored(*this, buffer, capacity);
  } else if (method == 1) {
    if (bits.Overrun()) return 0;
    const int64_t target = std::min<int64_t>(int64_t(capacity) - kMaxMatch, remaining);
    count = DecodeCompressed(*this, buffer, target);
  } else {
    return 0;
  }
  crc = Crc32Update(crc, buffer, count);
  return count;
}

void DecodeComment(const uint8_t* packed, size_t packedSize, size_t room, char* text) {
  if (room == 0) return;
  std::memset(text, 0, room);
  if (packedSize == 0) return;
  BitInput in;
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
  firstEntry = false;
  method = 0;
  remaining = 0;
  crc = 0;
  std::fill(recent, recent + 4, 0u);
  blockCount = 0;
  std::memset(mainTable, 0, sizeof mainTable);
  std::memset(lengthTable, 0, sizeof lengthTable);
  std::memset(spareMain, 0, sizeof spareMain);
  std::memset(spareLength, 0, sizeof spareLength);
  std::memset(ahead, 0, sizeof ahead);
  bits.Reset();
}
