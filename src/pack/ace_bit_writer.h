// Bit output in the archive's order: 32-bit little-endian words, each filled
// from its most significant bit.
#pragma once
#include <cstdint>
#include <vector>

class AceBitWriter {
 public:
  explicit AceBitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // value holds count (0..32) bits in its low end.
  void Put(uint32_t value, int count) {
    if (count == 0) return;
    acc_ = (acc_ << count) | (uint64_t(value) & ((uint64_t(1) << count) - 1));
    fill_ += count;
    bits_ += uint64_t(count);
    if (fill_ >= 32) {
      fill_ -= 32;
      EmitWord(uint32_t(acc_ >> fill_));
    }
  }
  // Pads the last word with zero bits.
  void Flush() {
    if (fill_ > 0) {
      EmitWord(uint32_t(acc_ << (32 - fill_)));
      fill_ = 0;
    }
    acc_ = 0;
  }
  uint64_t BitCount() const { return bits_; }

 private:
  void EmitWord(uint32_t w) {
    out_.push_back(uint8_t(w));
    out_.push_back(uint8_t(w >> 8));
    out_.push_back(uint8_t(w >> 16));
    out_.push_back(uint8_t(w >> 24));
  }
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
  uint64_t bits_ = 0;
};
