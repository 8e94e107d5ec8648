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
