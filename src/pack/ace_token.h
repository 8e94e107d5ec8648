// One coded symbol of the LZ stream, ready for the block coder.
#pragma once
#include <cstdint>

struct AceToken {
  uint16_t main;       // 0..255 literal, 256..259 recent distance, 260..282 new distance class
  uint8_t lenSym;      // length symbol (matches only)
  uint8_t extraBits;   // raw distance bits behind the main symbol
  uint32_t extra;
};

constexpr int kAceMainSymbols = 283;
constexpr int kAceLenSymbols = 256;
constexpr int kAceCodeBits = 11;

// Shortest match a new distance value d can code (the base of its lengths).
inline uint32_t AceBaseLength(uint32_t d) { return d <= 255 ? 2 : d <= 8191 ? 3 : 4; }
// Size class of a new distance value: 0 and 1 stand alone, class b >= 2 covers
// [2^(b-1), 2^b) with b - 1 raw bits.
inline uint32_t AceDistanceClass(uint32_t d) { return d < 2 ? d : 32 - uint32_t(__builtin_clz(d)); }
