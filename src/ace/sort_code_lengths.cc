// The sort behind the code assignment. Among equal lengths, the order this
// exact partition leaves behind decides which symbol gets which code, so any
// other sort, stable or not, would decode valid archives wrongly.
#include <utility>

#include "ace/tables.h"

namespace {
void Exchange(uint8_t* keys, uint16_t* order, int a, int b) {
  std::swap(keys[a], keys[b]);
  std::swap(order[a], order[b]);
}
}  // namespace

void SortCodeLengths(uint8_t* keys, uint16_t* order, int left, int right) {
  for (;;) {
    const uint8_t pivot = keys[right];
    int i = left, j = right;
    do {
      while (keys[i] > pivot) ++i;
      while (keys[j] < pivot) --j;
      if (i <= j) {
        Exchange(keys, order, i, j);
        ++i;
        --j;
      }
    } while (i < j);
    if (left < j) {
      if (left < j - 1)
        SortCodeLengths(keys, order, left, j);
      else if (keys[left] < keys[j])
        Exchange(keys, order, left, j);
    }
    if (i < right) {
      if (i < right - 1) {
        left = i;
        continue;
      }
      if (keys[i] < keys[right]) Exchange(keys, order, i, right);
    }
    return;
  }
}

// The same partition on pairs packed as key << 16 | symbol, so a swap moves
// one word. The table builder sorts 283 lengths per table; this halves the
// memory traffic of every exchange.
void SortPackedCodeLengths(uint32_t* items, int left, int right) {
  for (;;) {
    const uint32_t pivot = items[right] >> 16;
    const uint32_t above = (pivot + 1) << 16, below = pivot << 16;
    int i = left, j = right;
    do {
      while (items[i] >= above) ++i;
      while (items[j] < below) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i < j);
    if (left < j) {
      if (left < j - 1)
        SortPackedCodeLengths(items, left, j);
      else if ((items[left] >> 16) < (items[j] >> 16))
        std::swap(items[left], items[j]);
    }
    if (i < right) {
      if (i < right - 1) {
        left = i;
        continue;
      }
      if ((items[i] >> 16) < (items[right] >> 16)) std::swap(items[i], items[right]);
    }
    return;
  }
}
