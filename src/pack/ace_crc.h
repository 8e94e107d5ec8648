// The archive's CRC-32: reflected polynomial, register starts at all ones and
// is stored without the final inversion.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kAceCrcStart = 0xFFFFFFFFu;
uint32_t AceCrc32(uint32_t reg, const uint8_t* bytes, size_t count);
