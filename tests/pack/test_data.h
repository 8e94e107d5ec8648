// Deterministic test inputs for the writer: noise, text-like data and
// structured records, all from a seed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/ace_writer.h"

using Bytes = std::vector<uint8_t>;

Bytes Noise(size_t size, uint32_t seed);
Bytes TextLike(size_t size, uint32_t seed);
// Fixed-size records whose fields repeat at a few distances: recent-distance food.
Bytes Records(size_t count, uint32_t seed);
AceEntryInput MemoryEntry(const std::string& name, Bytes data, uint32_t dosTime = 0x5A2B6C3D);
