#include "pack/ace_huffman.h"

#include "ace/tables.h"

#include <algorithm>
#include <numeric>
#include <utility>

std::vector<uint32_t> AssignCodes(const std::vector<uint8_t>& lengths, int n) {
  std::vector<uint32_t> codes(lengths.size(), 0);
  if (n <= 0) return codes;
  std::vector<uint8_t> keys(size_t(n) + 1, 0);
  std::vector<uint16_t> order(size_t(n) + 1, 0);
  for (int k = 0; k < n; ++k) {
    keys[k] = lengths[k];
    order[k] = uint16_t(k);
  }
  if (n > 1) SortCodeLengths(keys.data(), order.data(), 0, n - 1);
  int count = 0;
  while (count < n && keys[count] != 0) ++count;
  // Walk from the shortest code to the longest, as the table is filled; a
  // running position in units of the longest code gives each code its bits.
  constexpr int kTop = 24;
  uint32_t pos = 0;
  for (int i = count - 1; i >= 0; --i) {
    const int len = keys[i];
    if (len > kTop) break;
    codes[order[i]] = pos >> (kTop - len);
    pos += 1u << (kTop - len);
  }
  return codes;
}

std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t>& freqs, int maxBits) {
  const int n = int(freqs.size());
  std::vector<uint8_t> lengths(n, 0);
  std::vector<int> used;
  for (int s = 0; s < n; ++s)
    if (freqs[s]) used.push_back(s);
  if (used.empty()) {
    if (n) lengths[0] = 1;
    return lengths;
  }
  if (used.size() == 1) {
    lengths[used[0]] = 1;
    return lengths;
  }
  // Plain Huffman over the used symbols (two-queue merge over a sorted list),
  // ties broken by symbol so the result never depends on the sort's mood.
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freqs[a] < freqs[b]; });
  const int m = int(used.size());
  std::vector<uint64_t> weight(2 * m);
  std::vector<int> parent(2 * m, -1);
  for (int i = 0; i < m; ++i) weight[i] = freqs[used[i]];
  int leaf = 0, node = m, next = m;
  auto take = [&]() {
    if (leaf < m && (node >= next || weight[leaf] <= weight[node])) return leaf++;
    return node++;
  };
  while (next < 2 * m - 1) {
    const int a = take(), b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
    ++next;
  }
  std::vector<int> depth(2 * m - 1, 0);
  for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
  // Too long: fold everything deeper than maxBits into maxBits, then lengthen
  // the deepest shorter codes until the Kraft sum fits again.
  std::vector<int> perLength(64, 0);
  for (int i = 0; i < m; ++i) ++perLength[std::min(depth[i], maxBits)];
  uint64_t kraft = 0;
  for (int l = 1; l <= maxBits; ++l) kraft += uint64_t(perLength[l]) << (maxBits - l);
  const uint64_t full = uint64_t(1) << maxBits;
  while (kraft > full) {
    --perLength[maxBits];
    for (int l = maxBits - 1; l > 0; --l) {
      if (perLength[l]) {
        --perLength[l];
        perLength[l + 1] += 2;
        break;
      }
    }
    kraft -= 1;
  }
  // Most frequent symbols take the shortest lengths.
  int idx = m - 1;
  for (int l = 1; l <= maxBits; ++l)
    for (int c = 0; c < perLength[l]; ++c) lengths[used[idx--]] = uint8_t(l);
  return lengths;
}
