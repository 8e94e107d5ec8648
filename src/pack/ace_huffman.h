// Length-limited prefix codes, handed out in the order the extractor's table
// builder uses: its quicksort decides which of several equally long codes a
// symbol gets, so the writer runs the very same sort.
#pragma once
#include <cstdint>
#include <vector>

// Code lengths (0 = no code) for freqs, none longer than maxBits. A lone used
// symbol gets length 1; with no used symbol at all, symbol 0 does.
std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t>& freqs, int maxBits);

// The extractor's in-place descending quicksort over keys[left..right],
// moving order[] with its keys.
void SortCodeLengths(uint8_t* keys, uint16_t* order, int left, int right);

// Codes for lengths[0..n-1] as the extractor's lookup table assigns them
// (n - 1 is the highest symbol the coded table describes). codes[s] holds
// lengths[s] bits, first bit in the most significant place.
std::vector<uint32_t> AssignCodes(const std::vector<uint8_t>& lengths, int n);
