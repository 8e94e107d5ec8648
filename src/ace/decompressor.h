// The decompressor for methods 0 (stored) and 1 (LZ77 + Huffman). It owns the
// dictionary window, which a solid archive carries from entry to entry. One
// object per extraction.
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
constexpr int kSymbolBits = 9;

// How the window is allocated (tests simulate short memory); nullptr = failed.
// The memory must come from new[]: the decompressor releases it with delete[].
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
  // unpacked size); 0 when the entry is complete. capacity must be kChunkSize.
  size_t DecodeChunk(uint8_t* buffer, size_t capacity);
  // Back to the state of a new object (the window freed).
  void Reset();

  uint8_t* window = nullptr;
  int exponent = 0;
  uint32_t mask = 0, writePos = 0;
  bool firstEntry = false;
  int method = 0;
  int64_t remaining = 0;   // unpacked bytes still to produce
  uint32_t crc = 0;        // running CRC over the bytes produced
  uint32_t distances[4] = {};
  int ring = 0;
  uint16_t blockCount = 0;
  uint8_t mainLengths[kMainSymbols], lengthLengths[kLengthSymbols];
  uint16_t mainTable[1 << kTableBits], lengthTable[1 << kTableBits];
  // The same tables with each symbol's code length beside it (symbol in the
  // low kSymbolBits bits), so a lookup is one load.
  uint16_t mainFast[1 << kTableBits], lengthFast[1 << kTableBits];
  BitInput bits;
};

// Decodes a packed comment into text (room bytes with the terminating NUL).
// Needs no decompressor: a comment has its own code table and no window.
void DecodeComment(const uint8_t* packed, size_t packedSize, size_t room, char* text);
