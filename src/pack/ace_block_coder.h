// Turns tokens into blocks: each block carries its own main and length codes.
// Blocks are grown from small pieces while one set of codes for both is
// cheaper than two; a block holds 1..32767 symbols, or exactly 65536 (its
// 15-bit count of 0 wraps the extractor's 16-bit counter).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/ace_bit_writer.h"
#include "pack/ace_token.h"

struct AceBlockLayout {
  uint32_t piece = 4096;     // tokens per candidate piece
  uint32_t maxBlock = 32767;  // merged blocks never exceed this (or equal 65536)
};

class AceBlockCoder {
 public:
  AceBlockCoder(AceBitWriter& out, AceBlockLayout layout = {});
  void Add(const std::vector<AceToken>& tokens);
  void Finish();  // writes what is pending; the caller flushes the bits

 private:
  void Flush();
  void WriteBlock(size_t begin, size_t end);

  AceBitWriter& out_;
  AceBlockLayout layout_;
  std::vector<AceToken> pending_;
};

// Bits a block of these tokens costs with its own codes (tables included).
uint64_t AceBlockCost(const AceToken* tokens, size_t count);
