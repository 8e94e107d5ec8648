// The refill keeps the two words still in use at the front and appends 4088
// new bytes, so the stream continues seamlessly and the register can always
// look one word ahead without a bounds check.
#include "ace/bitinput.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// The words are filled straight from the byte stream; on a big-endian host
// the delivered words are turned around afterwards.
void ToHostOrder(uint32_t* words, size_t bytes) {
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t i = 0; i < (bytes + 3) / 4; ++i) {
      uint32_t w = words[i];
      words[i] = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
    }
  } else {
    (void)words;
    (void)bytes;
  }
}

size_t Fill(BitInput& in, uint8_t* to, size_t n) {
  return in.source ? std::min(in.source(to, n), n) : 0;
}
}  // namespace

void BitInput::Start(PackedSource from) {
  source = from;
  size_t got = Fill(*this, reinterpret_cast<uint8_t*>(word), kBitWords * 4);
  ToHostOrder(word, got);
  validBits = int64_t(got) * 8;
  index = 0;
  bit = 0;
  code = word[0];
  UpdateStream();
}

void BitInput::StartFromMemory(const uint8_t* bytes, size_t count) {
  source = nullptr;
  count = std::min<size_t>(count, kBitWords * 4);
  std::memcpy(word, bytes, count);
  ToHostOrder(word, count);
  validBits = int64_t(count) * 8;
  index = 0;
  bit = 0;
  code = word[0];
  UpdateStream();
}

void BitInput::Refill() {
  index -= kRefillWord;
  word[0] = word[kRefillWord];
  word[1] = word[kRefillWord + 1];
  size_t want = (kBitWords - 2) * 4;
  size_t got = Fill(*this, reinterpret_cast<uint8_t*>(word + 2), want);
  ToHostOrder(word + 2, got);
  int64_t carried = std::max<int64_t>(validBits - int64_t(kRefillWord) * 32, 0);
  validBits = carried >= 64 ? 64 + int64_t(got) * 8 : carried;
  UpdateStream();
}

void BitInput::UpdateStream() {
  for (int i = 0; i <= kBitWords; ++i) {
    const uint32_t w = word[i];
    const uint32_t be = std::endian::native == std::endian::little ? __builtin_bswap32(w) : w;
    std::memcpy(stream + 4 * i, &be, 4);
  }
  std::memset(stream + 4 * (kBitWords + 1), 0, sizeof stream - 4 * (kBitWords + 1));
}

void BitInput::Reset() {
  std::memset(word, 0, sizeof word);
  std::memset(stream, 0, sizeof stream);
  index = bit = 0;
  code = 0;
  source = nullptr;
  validBits = 0;
}
