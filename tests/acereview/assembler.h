// A small bit-level assembler for ACE archives, written on its own from the
// format's rules so that it can catch faults the archive writer and the
// extractor might share. It emits headers, coded tables and symbols exactly
// as asked (also broken ones) and keeps a model of the bytes a correct
// extractor must produce.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace acereview {

using Bytes = std::vector<uint8_t>;

uint32_t Crc(const uint8_t* p, size_t n, uint32_t reg = 0xFFFFFFFFu);
inline uint32_t Crc(const Bytes& b) { return Crc(b.data(), b.size()); }

// Bits in stream order: 32-bit little-endian words, most significant bit first.
struct BitSink {
  Bytes bytes;
  uint32_t word = 0;
  int used = 0;
  void Put(uint32_t value, int count);  // count 0..32, value in the low bits
  Bytes Finish();                       // pads the last word with zeros
};

// The descending quicksort whose order among equal keys decides the codes.
void SortKeys(uint8_t* keys, uint16_t* order, int left, int right);
// Codes (first bit most significant) for lengths[0..n], as a lookup table of
// 2^bits entries hands them out. Lengths of 0 get no code.
std::vector<uint32_t> CodesFor(const std::vector<uint8_t>& lengths, int bits);

struct TableForm {
  int offset = 0;       // L
  int runSymbol = -1;   // U; -1: the largest value + 1
  bool useRuns = true;  // runs of 4..19 unchanged values through U
  int declaredN = -1;   // N written; -1: highest symbol with a length
};
// Writes a coded table for lengths[0..], returns nothing; lengths are the
// final code lengths (0 = no code).
void PutCodeTable(BitSink& out, const std::vector<uint8_t>& lengths, const TableForm& form = {});

// Method-1 stream with a model of the window, as the extractor keeps it.
struct LzStream {
  explicit LzStream(std::vector<uint8_t>* window = nullptr, uint32_t* writePos = nullptr);
  BitSink bits;
  Bytes out;  // bytes the entry must produce
  // Starts a block: both tables and the symbol count (15 bits written).
  void Block(const std::vector<uint8_t>& mainLengths, const std::vector<uint8_t>& lenLengths,
             uint32_t count);
  void Literal(uint8_t b);
  void NewDistance(uint32_t d, uint32_t length);  // copy from d + 1 bytes back
  void Reuse(int k, uint32_t length);             // recent distance k (0 = newest)
  Bytes Finish() { return bits.Finish(); }

  std::vector<uint8_t> mainLengths, lenLengths;
  std::vector<uint32_t> mainCodes, lenCodes;
  uint32_t recent[4] = {};
  int ring = 0;

 private:
  void Copy(uint32_t d, uint32_t length);
  void PutLength(uint32_t length, uint32_t base);
  std::vector<uint8_t> ownWindow;
  uint32_t ownPos = 0;
  std::vector<uint8_t>* window;
  uint32_t* pos;
};

// Lengths giving every symbol in [0, count) the same width, with count a
// power of two: a complete code that needs no thinking.
std::vector<uint8_t> FlatLengths(int symbols, int used, int width, int first = 0);

struct MainHeaderSpec {
  uint16_t flags = 0;
  uint8_t volume = 0;
  uint32_t time = 0x5A8C6B2Eu;
  std::string auth;
  Bytes comment;  // packed comment (flag 0x0002 is added when not empty)
  bool badCrc = false;
};
Bytes MainHeader(const MainHeaderSpec& m);

struct EntrySpec {
  std::string name = "file.bin";
  uint16_t flags = 0x0001;
  uint8_t method = 1;
  uint16_t parameters = 10;  // 2^20 dictionary
  uint32_t time = 0x5A8C6B2Eu;
  uint32_t attributes = 0x20;
  Bytes packed;
  uint32_t unpacked = 0;
  uint32_t crc = 0;
  Bytes comment;
  bool badCrc = false;
  int64_t packedField = -1;  // packed size written; -1: packed.size()
};
// Header and data area.
Bytes Entry(const EntrySpec& e);
// Any header from a raw body (CRC and size put in front).
Bytes RawHeader(const Bytes& body, bool badCrc = false);

// A packed comment: the 15-bit size, the main table, then the symbols;
// copies (256..282) are given as symbols directly.
Bytes PackComment(const std::vector<uint16_t>& symbols, uint32_t size);

Bytes Join(std::initializer_list<Bytes> parts);
Bytes Str(const std::string& s);
// A stored (method 0) entry holding text, with its CRC.
EntrySpec StoredSpec(const std::string& name, const std::string& text);

}  // namespace acereview
