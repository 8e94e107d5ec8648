// The decompressor for methods 0 (stored) and 1 (LZ77 + Huffman). It owns the
// dictionary window, which a solid archive carries from entry to entry. One
// object per extraction; separate objects share nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ace/bitinput.h"
#include "ace/tables.h"

constexpr int kWindowExponent = 20;
// The smallest window still holding one whole chunk (2047 bytes); below it
// the chunk copy would overwrite its own start.
constexpr int kMinWindowExponent = 11;
constexpr size_t kChunkSize = 2048;
// Bytes the window's allocation has beyond its 2^E ring: a mirror of the
// ring's last bytes before its start and room for one chunk behind its end.
constexpr size_t kWindowFront = 320;
constexpr size_t kWindowBack = kChunkSize + 64;
constexpr size_t kWindowMargins = kWindowFront + kWindowBack;

// How the window is allocated (tests simulate short memory); nullptr =
// failed. bytes is 2^E plus kWindowMargins. The memory must come from new[]:
// the decompressor releases it with delete[].
using WindowAllocFn = uint8_t* (*)(size_t bytes);

struct Decompressor {
  Decompressor() = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() { FreeWindow(); }

  // False when not even the smallest window can be had. alloc == nullptr
  // takes zeroed memory from new[].
  bool AllocateWindow(WindowAllocFn alloc);
  void FreeWindow();
  // False when a method-1 entry's dictionary is larger than the window.
  bool BeginEntry(int method, uint16_t parameters, uint32_t unpackedSize, bool solid,
                  PackedSource source);
  // Next bytes of the entry (at most capacity, at most what is left of the
  // unpacked size); 0 when the entry is complete. capacity must be at least
  // kChunkSize; no chunk is longer than kChunkSize - 1.
  size_t DecodeChunk(uint8_t* buffer, size_t capacity);
  // Back to the state of a new object (the window freed).
  void Reset();

  uint8_t* allocation = nullptr;
  uint8_t* window = nullptr;  // the ring: allocation + kWindowFront
  int exponent = 0;
  uint32_t mask = 0, writePos = 0;
  bool firstEntry = false;
  int method = 0;
  int64_t remaining = 0;   // unpacked bytes still to produce
  uint32_t crc = 0;        // running CRC over the bytes produced
  uint32_t recent[4] = {};  // recent distances, most recent first
  uint16_t blockCount = 0;
  // Packed lookup tables (see ReadPackedCodeTable) of the current block and a
  // spare pair the next block head is read into: a head that fails leaves
  // the current pair in use.
  uint16_t mainTable[1 << kTableBits] = {}, lengthTable[1 << kTableBits] = {};
  uint16_t spareMain[1 << kTableBits] = {}, spareLength[1 << kTableBits] = {};
  // The ring bytes from a chunk's start on as they were before it: the
  // copies' overrun spoils the bytes just ahead of the write position.
  uint8_t ahead[kChunkSize + 64] = {};
  BitInput bits;
};

// Decodes a packed comment into text (room bytes with the terminating NUL).
// Needs no decompressor: a comment has its own code table and no window.
void DecodeComment(const uint8_t* packed, size_t packedSize, size_t room, char* text);
