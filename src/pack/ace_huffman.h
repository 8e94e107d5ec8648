// Length-limited prefix codes, handed out in the order the extractor's table
// builder uses: its quicksort decides which of several equally long codes a
// symbol gets, so the writer runs the very same sort (SortCodeLengths, from
// the extractor's own tables).
#pragma once
#include <cstdint>
#include <vector>

// Code lengths (0 = no code) for freqs, none longer than maxBits. A lone used
// symbol gets length 1; with no used symbol at all, symbol 0 does.
std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t>& freqs, int maxBits);

// Codes for lengths[0..n-1] as the extractor's lookup table assigns them
// (n - 1 is the highest symbol the coded table describes). codes[s] holds
// lengths[s] bits, first bit in the most significant place.
std::vector<uint32_t> AssignCodes(const std::vector<uint8_t>& lengths, int n);
