// Hash-chain match finder over the archive's byte stream. Positions only grow
// across entries, so one finder serves a whole archive; a caller bounds every
// search by the oldest position it may copy from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct AceMatch {
  uint32_t length;
  uint32_t back;  // bytes back from the position: distance value + 1
};

constexpr uint32_t kAceWindow = 1u << 20;
constexpr uint32_t kAceMaxMatch = 259;

class AceMatchFinder {
 public:
  AceMatchFinder(int maxChain, uint32_t niceLength);
  // Appends bytes behind the stream; may drop data older than the window.
  void Append(const uint8_t* data, size_t size);
  const uint8_t* At(size_t pos) const { return buf_.data() + (pos - base_); }
  size_t End() const { return base_ + buf_.size(); }

  // Matches at pos that start no earlier than minPos and end no later than
  // limit, longest last, each longer than the one before; inserts pos.
  // Lengths start at 2 (only within 255 bytes back, as longer distances
  // cannot code them) and stop at kAceMaxMatch.
  size_t Find(size_t pos, size_t minPos, size_t limit, AceMatch* out);
  // Records pos without searching.
  void Insert(size_t pos);
  // Common length of pos and pos - back, at most maxLength.
  uint32_t MatchLength(size_t pos, uint32_t back, uint32_t maxLength) const;

 private:
  // Table slots hold stream position + 1, truncated to 32 bits; 0 is empty.
  // A slot is trusted only for a distance within the window, and every match
  // is verified byte by byte, so a stale slot can cost time but never data.
  uint32_t BackTo(size_t pos, uint32_t slot) const {
    return slot ? uint32_t(pos + 1) - slot : 0;
  }
  void Slide();

  int maxChain_;
  uint32_t nice_;
  size_t base_ = 0;              // stream position of buf_[0]
  std::vector<uint8_t> buf_;
  std::vector<uint32_t> head4_;  // newest position per hash of four bytes
  std::vector<uint32_t> chain_;  // older position with the same hash, by pos % window
  std::vector<uint32_t> head3_;  // newest position per hash of three bytes
  std::vector<uint32_t> head2_;  // newest position per byte pair
};
