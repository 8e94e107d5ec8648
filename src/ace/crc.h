// The archive's CRC-32: reflected polynomial, started at 0xFFFFFFFF and never
// inverted at the end, so a stored file CRC is the complement of the usual one.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

extern uint32_t Crc32Table[256];

// Fills Crc32Table; cheap enough to run at the start of every extraction.
void BuildCrc32Table();

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t count);
