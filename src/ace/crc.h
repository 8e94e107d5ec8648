// The archive's CRC-32: reflected polynomial, started at 0xFFFFFFFF and never
// inverted at the end, so a stored file CRC is the complement of the usual one.
// The one implementation for reader, decoder and the packager's writer.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t count);
