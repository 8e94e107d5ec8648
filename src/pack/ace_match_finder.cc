#include "pack/ace_match_finder.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kHash4Bits = 18, kHash3Bits = 16;
// Data older than the window is dropped in big steps so that appending stays
// amortised linear.
constexpr size_t kSlideSlack = 8u << 20;

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t Hash4(const uint8_t* p) { return (Load32(p) * 2654435761u) >> (32 - kHash4Bits); }
inline uint32_t Hash3(const uint8_t* p) {
  const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  return (v * 2246822519u) >> (32 - kHash3Bits);
}
inline uint32_t Pair(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
// Shortest length a distance can code, and the longest: far matches carry a
// larger base length.
inline uint32_t Need(uint32_t back) { return back <= 256 ? 2 : back <= 8192 ? 3 : 4; }
inline uint32_t Cap(uint32_t back) { return back <= 256 ? 257 : back <= 8192 ? 258 : 259; }
}  // namespace

AceMatchFinder::AceMatchFinder(int maxChain, uint32_t niceLength)
    : maxChain_(maxChain), nice_(niceLength), head4_(size_t(1) << kHash4Bits, 0),
      chain_(kAceWindow, 0), head3_(size_t(1) << kHash3Bits, 0), head2_(65536, 0) {}

void AceMatchFinder::Append(const uint8_t* data, size_t size) {
  Slide();
  buf_.insert(buf_.end(), data, data + size);
}

void AceMatchFinder::Slide() {
  if (buf_.size() < kAceWindow + kSlideSlack) return;
  const size_t drop = buf_.size() - kAceWindow - kAceMaxMatch;
  buf_.erase(buf_.begin(), buf_.begin() + ptrdiff_t(drop));
  base_ += drop;
}

uint32_t AceMatchFinder::MatchLength(size_t pos, uint32_t back, uint32_t maxLength) const {
  const uint8_t* a = At(pos);
  const uint8_t* b = a - back;
  uint32_t n = 0;
  while (n + 8 <= maxLength) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + uint32_t(__builtin_ctzll(x ^ y) >> 3);
    n += 8;
  }
  while (n < maxLength && a[n] == b[n]) ++n;
  return n;
}

void AceMatchFinder::Insert(size_t pos) {
  const size_t end = End();
  if (pos + 2 > end) return;
  const uint8_t* p = At(pos);
  const uint32_t slot = uint32_t(pos + 1);
  head2_[Pair(p)] = slot;
  if (pos + 3 > end) return;
  head3_[Hash3(p)] = slot;
  if (pos + 4 > end) return;
  const uint32_t h = Hash4(p);
  chain_[pos & (kAceWindow - 1)] = head4_[h];
  head4_[h] = slot;
}

size_t AceMatchFinder::Find(size_t pos, size_t minPos, size_t limit, AceMatch* out) {
  size_t count = 0;
  const uint32_t maxLen = uint32_t(std::min<size_t>(kAceMaxMatch, limit - pos));
  if (maxLen < 2) {
    Insert(pos);
    return 0;
  }
  minPos = std::max({minPos, base_, pos > kAceWindow ? pos - kAceWindow : size_t(0)});
  const uint32_t reach = uint32_t(pos - minPos);  // farthest usable distance
  const uint8_t* p = At(pos);
  uint32_t best = 1;
  auto consider = [&](uint32_t back) {
    if (back == 0 || back > reach) return false;
    const uint32_t lim = std::min(maxLen, Cap(back));
    if (best >= lim || p[best] != (p - back)[best]) return false;
    const uint32_t len = MatchLength(pos, back, lim);
    if (len <= best || len < Need(back)) return false;
    out[count++] = {len, back};
    best = len;
    return true;
  };
  // Short matches pay only when close: pairs within 256 bytes, triples
  // within 8 KiB; the chain of four-byte hashes finds everything longer.
  {
    const uint32_t back = BackTo(pos, head2_[Pair(p)]);
    if (back <= 256) consider(back);
  }
  if (maxLen >= 3) {
    const uint32_t back = BackTo(pos, head3_[Hash3(p)]);
    if (back <= 8192) consider(back);
  }
  if (maxLen >= 4) {
    uint32_t back = BackTo(pos, head4_[Hash4(p)]);
    int chain = maxChain_;
    while (back != 0 && back <= reach && chain-- > 0) {
      if (consider(back)) {
        if (best >= nice_ || best == maxLen) break;
        // A good match already: look only a little further for a better one.
        if (best >= 32 && chain > 4) chain = 4;
      }
      const uint32_t next = BackTo(pos, chain_[(pos - back) & (kAceWindow - 1)]);
      if (next <= back) break;  // overwritten by a newer position
      back = next;
    }
  }
  Insert(pos);
  return count;
}
