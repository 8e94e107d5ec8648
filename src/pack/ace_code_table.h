// Writing a set of code lengths as a coded table: delta values modulo U, runs
// of unchanged values through the run symbol, themselves Huffman coded with a
// width code of at most 7 bits.
#pragma once
#include <cstdint>
#include <vector>

#include "pack/ace_bit_writer.h"

// lengths covers symbols 0..M (at most 15 bits each, at least one non-zero).
// Picks the cheapest offset and width alphabet; returns the bits written.
// With out == nullptr nothing is written and only the cost is returned.
uint64_t WriteCodeTable(const std::vector<uint8_t>& lengths, AceBitWriter* out);
