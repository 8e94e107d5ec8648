/*
 * Encodes a list of code lengths as a table. Each offset L and width alphabet U is tried: lengths
 * are lowered by L, Describe turns them into deltas modulo U with run symbols for repeats, and the
 * width symbols are Huffman coded at 7 bits at most. The pair with the fewest bits wins. With a
 * writer, the winning pair is rebuilt and emitted as n, L, U, the 3-bit width lengths and the
 * items.
 */
#include "pack/ace_code_table.h"

#include <algorithm>

#include "pack/ace_huffman.h"

namespace {
constexpr int kWidthBits = 7;
constexpr int kMinRun = 4, kMaxRun = 19;

struct Item {
  uint8_t width;  // width symbol
  uint8_t run;    // extra 4 bits when width == U
};

// The width symbols that describe values[0..n]: deltas below U, and the run
// symbol for 4..19 unchanged values in a row.
void Describe(const std::vector<uint8_t>& values, int n, int U, std::vector<Item>& items) {
  items.clear();
  int prev = 0;
  int k = 0;
  while (k <= n) {
    // Example with U = 8: going from 5 to 2 gives (2 - 5 + 8) % 8 = 5.
    const int delta = (int(values[k]) - prev + U) % U;
    if (delta == 0 && k > 0) {
      int zeros = 0;
      while (k + zeros <= n && values[k + zeros] == values[k - 1]) ++zeros;
      int left = zeros;
      while (left >= kMinRun) {
        int take = std::min(left, kMaxRun);
        // Keeps the remainder a whole run. With 21 repeats, taking 19 would leave 2, too few for a
        // run, so 17 are taken and then 4.
        if (left - take > 0 && left - take < kMinRun) take = left - kMinRun;
        items.push_back({uint8_t(U), uint8_t(take - kMinRun)});
        left -= take;
      }
      // Fewer than four repeats go out as single zero deltas.
      for (; left > 0; --left) items.push_back({0, 0});
      k += zeros;
      continue;
    }
    items.push_back({uint8_t(delta), 0});
    prev = values[k];
    ++k;
  }
}
}  // namespace

uint64_t WriteCodeTable(const std::vector<uint8_t>& lengths, AceBitWriter* out) {
  const int M = int(lengths.size()) - 1;
  int n = 0, minLen = 99, maxLen = 0;
  for (int s = 0; s <= M; ++s) {
    if (!lengths[s]) continue;
    n = s;
    minLen = std::min(minLen, int(lengths[s]));
    maxLen = std::max(maxLen, int(lengths[s]));
  }
  uint64_t bestBits = UINT64_MAX;
  int bestL = 0, bestU = 0;
  std::vector<uint8_t> values(size_t(n) + 1);
  std::vector<Item> items;
  std::vector<uint32_t> freqs;
  // L goes down from minLen - 1 by at most four steps and never below 0, so every used length
  // stays at least 1 and unused symbols alone are 0. U starts at maxLen - L + 1 so that the
  // largest value fits below U.
  for (int L = minLen - 1; L >= 0 && L >= minLen - 4; --L) {
    for (int U = maxLen - L + 1; U <= 15 && U <= maxLen - L + 3; ++U) {
      for (int s = 0; s <= n; ++s) values[s] = uint8_t(lengths[s] ? lengths[s] - L : 0);
      Describe(values, n, U, items);
      freqs.assign(size_t(U) + 1, 0);
      for (const Item& it : items) ++freqs[it.width];
      const std::vector<uint8_t> wl = BuildCodeLengths(freqs, kWidthBits);
      // Fixed cost: 9 bits for n, 4 for L, 4 for U and 3 for each width-symbol length.
      uint64_t bits = 9 + 4 + 4 + 3 * uint64_t(U + 1);
      for (const Item& it : items) bits += wl[it.width] + (it.width == U ? 4 : 0);
      if (bits < bestBits) {
        bestBits = bits;
        bestL = L;
        bestU = U;
      }
    }
  }
  // Cost-only calls stop here and write nothing.
  if (!out) return bestBits;

  const int L = bestL, U = bestU;
  for (int s = 0; s <= n; ++s) values[s] = uint8_t(lengths[s] ? lengths[s] - L : 0);
  Describe(values, n, U, items);
  freqs.assign(size_t(U) + 1, 0);
  for (const Item& it : items) ++freqs[it.width];
  const std::vector<uint8_t> wl = BuildCodeLengths(freqs, kWidthBits);
  const std::vector<uint32_t> wc = AssignCodes(wl, U + 1);
  out->Put(uint32_t(n), 9);
  out->Put(uint32_t(L), 4);
  out->Put(uint32_t(U), 4);
  for (int k = 0; k <= U; ++k) out->Put(wl[k], 3);
  for (const Item& it : items) {
    out->Put(wc[it.width], wl[it.width]);
    if (it.width == U) out->Put(it.run, 4);
  }
  return bestBits;
}
