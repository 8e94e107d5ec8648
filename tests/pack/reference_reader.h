// A small, slow reader used only to check the writer's output in tests: it
// follows the format rules literally, with no speed tricks, and reports any
// inconsistency instead of guessing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RefEntry {
  std::string name;
  std::vector<uint8_t> data;
  uint32_t attributes = 0, dosTime = 0, storedCrc = 0, flags = 0;
  int method = 0;
  uint32_t packedSize = 0;
  std::string comment;
  bool crcOk = false;
  int blocks = 0;  // block heads read for this entry
  std::vector<uint32_t> newDistances;  // distance values of new-distance symbols
  uint32_t repUses[4] = {};
  uint32_t longestMatch = 0, longestFar = 0;  // longest overall, longest with a base of 4
};

struct RefArchive {
  bool ok = false;
  std::string error;
  uint32_t mainFlags = 0, creationTime = 0;
  std::string comment;
  std::vector<RefEntry> entries;
};

RefArchive ReadReferenceArchive(const std::vector<uint8_t>& archive);

// Reads one coded table from packed bits (the writer's test of its tables);
// false when the table cannot be built. bitsUsed tells how far it read.
bool ReadReferenceCodeTable(const std::vector<uint8_t>& packed, int maxSymbol,
                            std::vector<uint8_t>& lengths, size_t& bitsUsed);

// Decodes a packed comment the way the installer does, into at most room bytes.
std::string DecodeReferenceComment(const uint8_t* packed, size_t size, size_t room);
