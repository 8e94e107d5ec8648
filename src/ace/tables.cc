// Table building. Codes are handed out from the shortest length to the
// longest, and among equal lengths in the order the quicksort leaves behind;
// the writer mirrors exactly this, so the sort must not be "improved".
//
// The decoder's packed tables come from the same sort and the same fill in
// one pass. Where a code does not fill its table, ReadCodeTable's table still
// holds the width code's entries (built in its first 128 entries) or 0; the
// packed build reproduces those entries, since a damaged stream may look them
// up.
#include "ace/tables.h"

#include <algorithm>
#include <cstring>

namespace {
struct SortedCodes {
  uint8_t keys[kMainSymbols + 1];
  uint16_t order[kMainSymbols + 1];
  int count;  // symbols with a code, at least 1
};

// Sorts the lengths of symbols 0..highest and gives a lone symbol (or, with
// no codes at all, the first in order) one bit to consume.
void SortCodes(int highest, uint8_t* lengths, SortedCodes& s) {
  uint32_t items[kMainSymbols];
  for (int k = 0; k <= highest; ++k) items[k] = uint32_t(lengths[k]) << 16 | uint32_t(k);
  if (highest > 0) SortPackedCodeLengths(items, 0, highest);
  for (int k = 0; k <= highest; ++k) {
    s.keys[k] = uint8_t(items[k] >> 16);
    s.order[k] = uint16_t(items[k]);
  }
  s.keys[highest + 1] = 0;

  int count = 0;
  while (s.keys[count] != 0) ++count;
  if (count < 2) {
    lengths[s.order[0]] = 1;
    if (count == 0) count = 1;
  }
  s.count = count;
}

// Hands out the table ranges from the shortest code on; entry(symbol) is what
// a symbol's range holds. Returns the entries filled, or -1 on failure.
template <typename T, typename Entry>
int FillRanges(const SortedCodes& s, int bits, T* table, Entry entry) {
  const uint32_t size = 1u << bits;
  uint32_t pos = 0;
  for (int i = s.count - 1; i >= 0; --i) {
    if (pos == size) break;
    if (s.keys[i] > bits) return -1;
    const uint32_t step = 1u << (bits - s.keys[i]);
    if (pos + step > size) return -1;
    std::fill(table + pos, table + pos + step, entry(s.order[i]));
    pos += step;
  }
  return int(pos);
}

// Reads the code lengths of symbols 0..highest into lengths (cleared by the
// caller); the width code's lookup table is built in width (128 entries,
// cleared by the caller). Returns the highest symbol described, or -1.
int ReadLengths(BitInput& in, uint16_t* width, uint8_t* lengths, int highest) {
  int n = int(in.Read(9));
  if (n > highest) n = highest;
  const int offset = int(in.Read(4));
  const int runSymbol = int(in.Read(4));

  uint8_t widthLengths[kWidthSymbols] = {};
  for (int k = 0; k <= runSymbol; ++k) widthLengths[k] = uint8_t(in.Read(3));
  if (!BuildDecodeTable(kWidthBits, runSymbol, widthLengths, width)) return -1;

  for (int i = 0; i <= n;) {
    int w = width[in.Peek(kWidthBits)];
    in.Skip(widthLengths[w]);
    if (w < runSymbol) {
      lengths[i++] = uint8_t(w);
    } else {
      for (int r = int(in.Read(4)) + 4; r > 0 && i <= n; --r) lengths[i++] = 0;
    }
  }
  if (runSymbol > 0)
    for (int k = 1; k <= n; ++k) lengths[k] = uint8_t((lengths[k] + lengths[k - 1]) % runSymbol);
  for (int k = 0; k <= n; ++k)
    if (lengths[k]) lengths[k] = uint8_t(lengths[k] + offset);
  return n;
}
}  // namespace

bool BuildDecodeTable(int bits, int highest, uint8_t* lengths, uint16_t* table) {
  SortedCodes s;
  SortCodes(highest, lengths, s);
  return FillRanges(s, bits, table, [](uint16_t symbol) { return symbol; }) >= 0;
}

bool ReadCodeTable(BitInput& in, int bits, uint16_t* table, uint8_t* lengths, int highest) {
  std::memset(lengths, 0, size_t(highest) + 1);
  std::fill(table, table + (1u << bits), uint16_t(0));
  const int n = ReadLengths(in, table, lengths, highest);
  return n >= 0 && BuildDecodeTable(bits, n, lengths, table);
}

bool ReadPackedCodeTable(BitInput& in, uint16_t* table, int highest) {
  uint8_t lengths[kMainSymbols] = {};
  uint16_t width[1 << kWidthBits] = {};
  const int n = ReadLengths(in, width, lengths, highest);
  if (n < 0) return false;
  SortedCodes s;
  SortCodes(n, lengths, s);
  // A lookup consumes the symbol's length, clamped to the table's bits for
  // the symbols a damaged code leaves in its free entries.
  auto entry = [&](uint16_t symbol) {
    return uint16_t(symbol << kPackedLengthBits | std::min<int>(lengths[symbol], kTableBits));
  };
  const int filled = FillRanges(s, kTableBits, table, entry);
  if (filled < 0) return false;
  for (int i = filled; i < (1 << kTableBits); ++i) table[i] = entry(i < (1 << kWidthBits) ? width[i] : 0);
  return true;
}
