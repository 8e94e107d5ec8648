// Archives assembled by hand for the decoder's tests: headers with their
// CRCs, coded tables and symbol streams in the archive's bit order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/ace_bit_writer.h"

using Bytes = std::vector<uint8_t>;

uint32_t AceCrc(const Bytes& data);  // register after the data, not inverted

// A header: CRC16 and size in front of the body.
Bytes Frame(const Bytes& body);
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

struct MainSpec {
  uint16_t flags = 0;
  uint8_t volume = 0;
  std::string auth;
  Bytes comment;  // packed; sets flag bit 1 when not empty
};
Bytes MainHeader(const MainSpec& spec);
inline MainSpec WithFlags(uint16_t flags, uint8_t volume = 0) {
  MainSpec m;
  m.flags = flags;
  m.volume = volume;
  return m;
}

struct FileSpec {
  std::string name;
  Bytes packed;
  uint32_t unpacked = 0;
  uint32_t crc = 0;
  uint16_t flags = 0x0001;
  uint8_t method = 1;
  uint16_t parameters = 10;  // 1 MiB dictionary
  uint32_t time = 0x5A8B6C21;
  uint32_t attributes = 0x20;
  Bytes comment;
};
Bytes FileEntry(const FileSpec& spec);  // header and packed data
FileSpec StoredFile(const std::string& name, const Bytes& data);

// Codes the table builder hands out for these lengths (bits per table).
std::vector<uint32_t> CodesFor(std::vector<uint8_t> lengths, int bits);

// Method-1 bit stream with fixed generous codes: every main symbol 9 bits,
// every length symbol 8 bits.
// Symbols are collected and written in blocks of at most blockSize symbols
// (65536 is written as a count of 0).
struct StreamWriter {
  struct Op {
    int symbol;
    uint32_t extra;
    int extraBits;
    int lengthSymbol;  // -1 for a literal
  };
  std::vector<Op> ops;
  std::vector<uint32_t> mainCodes, lengthCodes;
  StreamWriter();
  void Literal(uint8_t byte);
  void NewDistance(uint32_t distance, int length);  // distance value (copy from d+1 back)
  void Reuse(int k, int length);
  Bytes Finish(size_t blockSize = 32767);
};
// The coded table for these lengths (symbols 0..lengths.size()-1).
void PutCodeTable(AceBitWriter& bits, const std::vector<uint8_t>& lengths);

// A whole entry stream (one block) that decodes to exactly these bytes.
Bytes LiteralStream(const Bytes& data);
