// Table building. Codes are handed out from the shortest length to the
// longest, and among equal lengths in the order the quicksort leaves behind;
// the writer mirrors exactly this, so the sort must not be "improved".
#include "ace/tables.h"

#include <algorithm>
#include <cstring>

namespace {
uint8_t sortKeys[kMainSymbols + 1];
uint16_t sortOrder[kMainSymbols + 1];

}  // namespace

bool BuildDecodeTable(int bits, int highest, uint8_t* lengths, uint16_t* table) {
  std::memcpy(sortKeys, lengths, size_t(highest) + 1);
  for (int k = 0; k <= highest; ++k) sortOrder[k] = uint16_t(k);
  if (highest > 0) SortCodeLengths(sortKeys, sortOrder, 0, highest);
  sortKeys[highest + 1] = 0;

  int count = 0;
  while (sortKeys[count] != 0) ++count;
  if (count < 2) {
    // A lone symbol, or none at all, still needs a bit to consume.
    lengths[sortOrder[0]] = 1;
    if (count == 0) count = 1;
  }

  const uint32_t size = 1u << bits;
  uint32_t pos = 0;
  for (int i = count - 1; i >= 0; --i) {
    if (pos == size) return true;
    if (sortKeys[i] > bits) return false;
    uint32_t step = 1u << (bits - sortKeys[i]);
    if (pos + step > size) return false;
    std::fill(table + pos, table + pos + step, sortOrder[i]);
    pos += step;
  }
  return true;
}

bool ReadCodeTable(BitInput& in, int bits, uint16_t* table, uint8_t* lengths, int highest) {
  std::memset(lengths, 0, size_t(highest) + 1);
  std::fill(table, table + (1u << bits), uint16_t(0));

  int n = int(in.Read(9));
  if (n > highest) n = highest;
  const int offset = int(in.Read(4));
  const int runSymbol = int(in.Read(4));

  uint8_t widthLengths[kWidthSymbols] = {};
  for (int k = 0; k <= runSymbol; ++k) widthLengths[k] = uint8_t(in.Read(3));
  if (!BuildDecodeTable(kWidthBits, runSymbol, widthLengths, table)) return false;

  for (int i = 0; i <= n;) {
    int w = table[in.Peek(kWidthBits)];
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
  return BuildDecodeTable(bits, n, lengths, table);
}
