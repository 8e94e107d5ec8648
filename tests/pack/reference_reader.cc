/*
 * Decodes an archive literally and records per-entry statistics. ReadReferenceArchive walks the
 * CRC-checked headers, copies stored entries and passes method-1 entries to DecodeMethod1.
 * DecodeMethod1 reads code tables through ReadCodeTable and BuildTable and copies matches out of a
 * 1 MiB Window. In a solid archive one Window carries on across entries, so entries must be
 * decoded in archive order.
 */
#include "pack/reference_reader.h"

#include <algorithm>
#include <cstring>

#include "ace/crc.h"
#include "ace/tables.h"
#include "pack/ace_huffman.h"

namespace {
// Treats the data as 32-bit little-endian words read from the top bit down: stream bit 0 is bit 7
// of byte 3, bit 31 is bit 0 of byte 0, and bit 32 is bit 7 of byte 7. Bits past the end read as
// 0, and only Skip flags the overrun.
struct Bits {
  const uint8_t* p;
  size_t size;
  size_t bitPos = 0;
  bool overrun = false;
  uint32_t Peek(int n) {
    uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = (v << 1) | Bit(bitPos + size_t(k));
    return uint32_t(v);
  }
  uint32_t Bit(size_t b) {
    const size_t word = b / 32, inWord = b % 32;
    const size_t byte = word * 4 + (3 - inWord / 8);
    if (byte >= size) {
      return 0;
    }
    return (p[byte] >> (7 - inWord % 8)) & 1;
  }
  void Skip(int n) {
    bitPos += size_t(n);
    if (bitPos > size * 8) overrun = true;
  }
  uint32_t Get(int n) {
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
};

// Fills a 2^B-entry lookup so that the next B bits index a symbol. A code of length n covers
// 2^(B-n) consecutive entries; with B=7, length 1 covers 64 entries and length 2 covers 32. A
// length over B or an overflowing fill fails, but an incomplete table is accepted.
bool BuildTable(int B, int N, std::vector<uint8_t>& lengths, std::vector<uint16_t>& table) {
  std::vector<uint8_t> keys(size_t(N) + 2, 0);
  std::vector<uint16_t> order(size_t(N) + 2, 0);
  for (int k = 0; k <= N; ++k) keys[k] = lengths[k], order[k] = uint16_t(k);
  if (N > 0) SortCodeLengths(keys.data(), order.data(), 0, N);
  keys[N + 1] = 0;
  int count = 0;
  while (keys[count]) ++count;
  // With fewer than two coded symbols, the first ordered symbol gets length 1 so it still consumes
  // a bit. With none, its key stays 0 and it fills the whole table.
  if (count < 2) {
    lengths[order[0]] = 1;
    if (count == 0) count = 1;
  }
  size_t pos = 0;
  const size_t full = size_t(1) << B;
  for (int i = count - 1; i >= 0; --i) {
    if (pos == full) return true;
    if (keys[i] > B) return false;
    const size_t span = full >> keys[i];
    if (pos + span > full) return false;
    for (size_t q = 0; q < span; ++q) table[pos + q] = order[i];
    pos += span;
  }
  return true;
}

// The table header is a 9-bit highest symbol N (clamped to M), a 4-bit offset L, a 4-bit U and U+1
// 3-bit widths that form a 7-bit table. Width symbols below U are values, and U starts a run of 4
// to 19 zeros. Values are summed modulo U and L is added to the non-zero ones: with U=5 and L=1,
// values 2,4,0 give sums 2,1,1 and lengths 3,2,2.
bool ReadCodeTable(Bits& in, int B, std::vector<uint16_t>& table, std::vector<uint8_t>& lengths, int M) {
  lengths.assign(size_t(M) + 1, 0);
  table.assign(size_t(1) << B, 0);
  int N = int(in.Get(9));
  if (N > M) N = M;
  const int L = int(in.Get(4));
  const int U = int(in.Get(4));
  std::vector<uint8_t> wl(size_t(U) + 1);
  for (int k = 0; k <= U; ++k) wl[k] = uint8_t(in.Get(3));
  if (!BuildTable(7, U, wl, table)) return false;
  int i = 0;
  while (i <= N) {
    const int w = table[in.Peek(7)];
    in.Skip(wl[w]);
    if (w < U) {
      lengths[i++] = uint8_t(w);
    } else {
      int r = int(in.Get(4)) + 4;
      while (r > 0 && i <= N) lengths[i++] = 0, --r;
    }
  }
  // The running sum makes a zero repeat the previous length. Only a sum of 0 modulo U leaves a
  // symbol uncoded, and with U of 0 every width symbol is a zero run.
  if (U > 0)
    for (int k = 1; k <= N; ++k) lengths[k] = uint8_t((lengths[k] + lengths[k - 1]) % U);
  for (int k = 0; k <= N; ++k)
    if (lengths[k]) lengths[k] = uint8_t(lengths[k] + L);
  return BuildTable(B, N, lengths, table);
}

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

struct Window {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(1u << 20);
  uint32_t pos = 0;
  void Put(uint8_t b) {
    bytes[pos] = b;
    pos = (pos + 1) & ((1u << 20) - 1);
  }
};

// Each block starts with a main table (symbols 0..282), a length table (0..255) and a 15-bit
// symbol count in which 0 means 65536. Symbols 256..259 reuse a recent distance, and 260 and up
// bring a new one.
bool DecodeMethod1(const uint8_t* p, size_t size, uint32_t unpacked, Window& win,
                   std::vector<uint8_t>& outData, RefEntry& e, std::string& error) {
  int& blocks = e.blocks;
  Bits in{p, size};
  std::vector<uint16_t> mainTable, lenTable;
  std::vector<uint8_t> mainLen, lenLen;
  uint32_t reps[4] = {0, 0, 0, 0};
  int ring = 0;
  uint32_t counter = 0;
  outData.clear();
  while (outData.size() < unpacked) {
    if (counter == 0) {
      if (!ReadCodeTable(in, 11, mainTable, mainLen, 282) || !ReadCodeTable(in, 11, lenTable, lenLen, 255)) {
        error = "bad code table";
        return false;
      }
      counter = in.Get(15);
      if (counter == 0) counter = 65536;
      ++blocks;
    }
    const int s = mainTable[in.Peek(11)];
    if (mainLen[s] == 0) {
      error = "symbol without a code";
      return false;
    }
    in.Skip(mainLen[s]);
    --counter;
    if (s < 256) {
      win.Put(uint8_t(s));
      outData.push_back(uint8_t(s));
      continue;
    }
    uint32_t d, base;
    if (s < 260) {
      const int k = s - 256;
      // Moves the k-th newest distance to the front. With ring=0, reps {A,B,C,D} read newest first
      // as A, D, C, B; k=2 takes C and leaves C, A, D, B.
      d = reps[(ring - k + 4) % 4];
      for (int c = k; c >= 1; --c) reps[(ring - c + 4) % 4] = reps[(ring - c + 1 + 4) % 4];
      reps[ring] = d;
      base = k < 2 ? 2 : 3;
      ++e.repUses[k];
    } else {
      const int b = s - 260;
      // Class b is b itself for 0 or 1, otherwise 2^(b-1) plus b-1 extra bits: s=263 gives b=3 and
      // values 4 to 7.
      d = b <= 1 ? uint32_t(b) : (1u << (b - 1)) + in.Get(b - 1);
      ring = (ring + 1) % 4;
      reps[ring] = d;
      base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
      e.newDistances.push_back(d);
    }
    const int l = lenTable[in.Peek(11)];
    if (lenLen[l] == 0) {
      error = "length without a code";
      return false;
    }
    in.Skip(lenLen[l]);
    const uint32_t len = base + uint32_t(l);
    e.longestMatch = std::max(e.longestMatch, len);
    if (base == 4) e.longestFar = std::max(e.longestFar, len);
    // Value d reaches d+1 bytes back. Copying byte by byte lets short distances repeat, so d=0
    // after 'a' with length 5 writes five 'a's.
    uint32_t src = (win.pos - d - 1) & ((1u << 20) - 1);
    for (uint32_t k = 0; k < len; ++k) {
      const uint8_t b = win.bytes[src];
      src = (src + 1) & ((1u << 20) - 1);
      win.Put(b);
      outData.push_back(b);
    }
  }
  // A match that overshoots leaves outData longer than unpacked. An entry of 0 bytes reads no
  // block at all.
  if (outData.size() != unpacked) {
    error = "match runs past the entry's end";
    return false;
  }
  if (in.overrun) {
    error = "bits read beyond the packed data";
    return false;
  }
  return true;
}
}  // namespace

bool ReadReferenceCodeTable(const std::vector<uint8_t>& packed, int maxSymbol,
                            std::vector<uint8_t>& lengths, size_t& bitsUsed) {
  Bits in{packed.data(), packed.size()};
  std::vector<uint16_t> table;
  const bool ok = ReadCodeTable(in, 11, table, lengths, maxSymbol);
  bitsUsed = in.bitPos;
  return ok;
}

// The first 15 bits give the text size, clamped to room-1, followed by one table of symbols
// 0..282. Literals are bytes, and a symbol s above 255 copies s-254 bytes (2 to 28) from position
// j onward.
std::string DecodeReferenceComment(const uint8_t* packed, size_t c, size_t room) {
  std::string text;
  if (c == 0) return text;
  Bits in{packed, c};
  size_t size = in.Get(15);
  if (size >= room) size = room - 1;
  std::vector<uint16_t> table;
  std::vector<uint8_t> lengths;
  if (!ReadCodeTable(in, 11, table, lengths, 282)) return text;
  std::vector<uint32_t> slot(511, 0);
  size_t j = 0;
  text.resize(size);
  auto* t = reinterpret_cast<uint8_t*>(text.data());
  for (size_t i = 0; i < size;) {
    // slot holds, per sum of two bytes, the latest symbol start that followed such a pair, and j
    // takes the previous one or 0. If 'ab' comes before positions 2 and 7, a copy at 7 starts at
    // 2. Positions inside a copy are not recorded.
    if (i > 1) {
      const uint32_t key = uint32_t(t[i - 2]) + t[i - 1];
      j = slot[key];
      slot[key] = uint32_t(i);
    }
    const int s = table[in.Peek(11)];
    in.Skip(lengths[s]);
    if (s <= 255) {
      t[i++] = uint8_t(s);
    } else {
      for (int n = s - 254; n > 0 && i < size; --n) t[i++] = t[j++];
    }
  }
  return text;
}

RefArchive ReadReferenceArchive(const std::vector<uint8_t>& a) {
  RefArchive r;
  Window win;
  bool first = true;
  size_t at = 0;
  // A header is a 16-bit CRC, a 16-bit body size and the body, with the CRC taken as the low 16
  // bits of Crc32Update over the body. With fewer than 4 bytes left it returns false and sets no
  // error, which the callers then fill in.
  auto header = [&](size_t& bodyAt, size_t& bodySize) -> bool {
    if (at + 4 > a.size()) return false;
    bodySize = Le16(&a[at + 2]);
    bodyAt = at + 4;
    if (bodyAt + bodySize > a.size()) {
      r.error = "header runs past the end";
      return false;
    }
    const uint32_t crc = Crc32Update(kCrcStart, &a[bodyAt], bodySize) & 0xFFFF;
    if (crc != Le16(&a[at])) {
      r.error = "header CRC mismatch at " + std::to_string(at);
      return false;
    }
    return true;
  };
  size_t b, n;
  if (!header(b, n) || n < 27 || a[b] != 0 || std::memcmp(&a[b + 3], "**ACE**", 7) != 0) {
    if (r.error.empty()) r.error = "no main header at the start";
    return r;
  }
  r.mainFlags = Le16(&a[b + 1]);
  r.creationTime = Le32(&a[b + 14]);
  const size_t auth = a[b + 26];
  if (r.mainFlags & 2) {
    const size_t c = Le16(&a[b + 27 + auth]);
    const size_t start = 27 + auth + 2;
    r.comment = DecodeReferenceComment(&a[b + start], c, 2039 - start);
  }
  at = b + n;
  const bool solid = r.mainFlags & 0x8000;
  while (at < a.size()) {
    if (!header(b, n)) {
      if (r.error.empty()) r.error = "truncated header";
      return r;
    }
    const uint32_t flags = Le16(&a[b + 1]);
    if (a[b] != 1 || n < 31 || !(flags & 1)) {
      r.error = "unexpected header";
      return r;
    }
    RefEntry e;
    e.flags = flags;
    e.packedSize = Le32(&a[b + 3]);
    const uint32_t unpacked = Le32(&a[b + 7]);
    e.dosTime = Le32(&a[b + 11]);
    e.attributes = Le32(&a[b + 15]);
    e.storedCrc = Le32(&a[b + 19]);
    e.method = a[b + 23];
    const uint32_t nameLen = Le16(&a[b + 29]);
    e.name.assign(reinterpret_cast<const char*>(&a[b + 31]), nameLen);
    if (flags & 2) {
      const size_t c = Le16(&a[b + 31 + nameLen]);
      const size_t start = 31 + nameLen + 2;
      e.comment = DecodeReferenceComment(&a[b + start], c, 2039 - start);
    }
    const size_t dataAt = b + n;
    if (dataAt + e.packedSize > a.size()) {
      r.error = "packed data runs past the end";
      return r;
    }
    // The first entry and every non-solid entry restart the window position. Later solid entries
    // continue it, so their matches can reach the bytes of earlier entries, stored ones included.
    if (!solid || first) win.pos = 0;
    first = false;
    if (e.method == 0) {
      e.data.assign(a.begin() + ptrdiff_t(dataAt), a.begin() + ptrdiff_t(dataAt + e.packedSize));
      for (uint8_t x : e.data) win.Put(x);
      if (e.data.size() != unpacked) {
        r.error = "stored size differs";
        return r;
      }
    } else if (e.method == 1) {
      if (!DecodeMethod1(&a[dataAt], e.packedSize, unpacked, win, e.data, e, r.error)) {
        r.error = e.name + ": " + r.error;
        return r;
      }
    } else {
      r.error = "unknown method";
      return r;
    }
    // A CRC mismatch only clears crcOk, and reading goes on.
    e.crcOk = Crc32Update(kCrcStart, e.data.data(), e.data.size()) == e.storedCrc;
    r.entries.push_back(std::move(e));
    at = dataAt + r.entries.back().packedSize;
  }
  r.ok = true;
  return r;
}
