// Huffman code tables: how code lengths are coded in the stream and how a
// direct lookup table is built from them.
#pragma once
#include <cstdint>

#include "ace/bitinput.h"

constexpr int kMainSymbols = 283;    // 0..255 literals, 256..259 reuse, 260..282 new distance
constexpr int kLengthSymbols = 256;
constexpr int kWidthSymbols = 16;
constexpr int kTableBits = 11;
constexpr int kWidthBits = 7;

// Fills table (2^bits entries) for symbols 0..highest; may set the length of
// a lone symbol to 1. False for an over-subscribed table or a code longer
// than bits reached before the table is full.
bool BuildDecodeTable(int bits, int highest, uint8_t* lengths, uint16_t* table);

// Descending in-place quicksort of keys[left..right], carrying order along.
// Its exact partition decides which symbol gets which code.
void SortCodeLengths(uint8_t* keys, uint16_t* order, int left, int right);
// The same sort on items key << 16 | symbol: the same order, faster.
void SortPackedCodeLengths(uint32_t* items, int left, int right);

// Reads one coded table for symbols 0..highest and builds its lookup table.
bool ReadCodeTable(BitInput& in, int bits, uint16_t* table, uint8_t* lengths, int highest);

// The same as ReadCodeTable with kTableBits, but each entry is packed the way
// the symbol loop wants it: the bits to consume (at most kTableBits) in the
// low kPackedLengthBits bits and the symbol above them (so the whole entry
// may be subtracted from a bit count kept modulo 64). Every entry is
// written, so the table needs no clearing; entries the code leaves free hold
// what ReadCodeTable's table would hold there. On failure the table holds
// garbage.
constexpr int kPackedLengthBits = 6;
bool ReadPackedCodeTable(BitInput& in, uint16_t* table, int highest);
