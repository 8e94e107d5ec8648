// Bit input: 32-bit little-endian words taken from their most significant
// end, with the next 32 bits always ready in a register so a peek is a shift.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kBitWords = 1024;
constexpr int kRefillWord = 1022;

// Delivers up to n packed bytes into buffer; returns how many it delivered.
// The context is the reader that owns the packed data (no global stands
// between the decoder and its archive).
struct PackedSource {
  size_t (*read)(void* context, uint8_t* buffer, size_t n) = nullptr;
  void* context = nullptr;

  PackedSource() = default;
  PackedSource(std::nullptr_t) {}
  PackedSource(size_t (*r)(void*, uint8_t*, size_t), void* c) : read(r), context(c) {}
  size_t operator()(uint8_t* buffer, size_t n) const { return read(context, buffer, n); }
  explicit operator bool() const { return read != nullptr; }
};

struct BitInput {
  // One word more than the buffer holds: the decoder's 64-bit reads may
  // touch it but never use its bits.
  uint32_t word[kBitWords + 1] = {};
  int index = 0;     // word index, 0..1021 between operations
  int bit = 0;       // bit position in that word, 0..31
  uint32_t code = 0; // the next 32 bits
  PackedSource source = nullptr;
  // The same words as bytes in stream order (each word's top byte first), so
  // the symbol loop can take 64 bits at any byte with one load. Eight bytes
  // more than the words: such a load may start at the buffer's last byte.
  uint8_t stream[kBitWords * 4 + 8] = {};
  // Bits of the buffer that hold delivered bytes. Reading past them means
  // the packed data has run out: nothing valid can follow.
  int64_t validBits = 0;

  uint32_t Peek(int n) const { return code >> (32 - n); }
  void Skip(int n) {
    bit += n;
    index += bit >> 5;
    bit &= 31;
    if (index == kRefillWord) Refill();
    code = bit ? (word[index] << bit) | (word[index + 1] >> (32 - bit)) : word[index];
  }
  uint32_t Read(int n) {
    uint32_t v = n ? Peek(n) : 0;
    Skip(n);
    return v;
  }
  bool Overrun() const { return int64_t(index) * 32 + bit > validBits; }
  // Moves to a position within the buffer (index below kRefillWord).
  void SetPosition(int wordIndex, int bitPosition) {
    index = wordIndex;
    bit = bitPosition;
    code = bit ? (word[index] << bit) | (word[index + 1] >> (32 - bit)) : word[index];
  }

  void Start(PackedSource from);
  void StartFromMemory(const uint8_t* bytes, size_t count);
  void Refill();
  void Reset();

 private:
  void UpdateStream();
};
