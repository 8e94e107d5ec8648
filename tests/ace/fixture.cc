/*
 * Assembles ACE archive bytes for the tests. Headers are framed with the low half of their CRC and
 * their length. Main headers and file entries are built from spec structs, and a file's packed
 * bytes follow its framed header. StreamWriter collects literal and match operations, then Finish
 * emits them in blocks, each preceded by fixed-width code tables. The codes come from CodesFor,
 * which reads them back out of the decoder's own table builder, so writer and decoder agree by
 * construction.
 */
#include "ace/fixture.h"

#include <algorithm>
#include <bit>

#include "ace/crc.h"
#include "ace/tables.h"

// Starts at kCrcStart with no final step, so an empty input returns kCrcStart itself.
uint32_t AceCrc(const Bytes& data) { return Crc32Update(kCrcStart, data.data(), data.size()); }

// Little-endian: low byte first; Put32 writes the low 16 bits, then the high 16.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Two 16-bit fields precede the body: the low 16 bits of its CRC, then its length, truncated to 16
// bits. A 40-byte body starts with its CRC half, then bytes 40 and 0.
Bytes Frame(const Bytes& body) {
  Bytes h;
  Put16(h, AceCrc(body) & 0xFFFF);
  Put16(h, uint32_t(body.size()));
  h.insert(h.end(), body.begin(), body.end());
  return h;
}

Bytes MainHeader(const MainSpec& spec) {
  Bytes b;
  b.push_back(0);
  // Flag bit 2 is added whenever a comment is present, matching the length-prefixed comment
  // appended below.
  Put16(b, spec.flags | (spec.comment.empty() ? 0 : 2));
  for (char c : std::string("**ACE**")) b.push_back(uint8_t(c));
  b.insert(b.end(), {10, 12, 1, spec.volume});
  Put32(b, 0x5A8B6C21);
  b.insert(b.end(), 8, 0);
  // The auth bytes' length is stored in one byte.
  b.push_back(uint8_t(spec.auth.size()));
  b.insert(b.end(), spec.auth.begin(), spec.auth.end());
  if (!spec.comment.empty()) {
    Put16(b, uint32_t(spec.comment.size()));
    b.insert(b.end(), spec.comment.begin(), spec.comment.end());
  }
  return Frame(b);
}

Bytes FileEntry(const FileSpec& s) {
  Bytes b;
  b.push_back(1);
  // As in the main header, bit 2 announces the comment written after the name.
  Put16(b, s.flags | (s.comment.empty() ? 0 : 2));
  Put32(b, uint32_t(s.packed.size()));
  Put32(b, s.unpacked);
  Put32(b, s.time);
  Put32(b, s.attributes);
  Put32(b, s.crc);
  b.push_back(s.method);
  b.push_back(3);
  Put16(b, s.parameters);
  Put16(b, 0);
  Put16(b, uint32_t(s.name.size()));
  b.insert(b.end(), s.name.begin(), s.name.end());
  if (!s.comment.empty()) {
    Put16(b, uint32_t(s.comment.size()));
    b.insert(b.end(), s.comment.begin(), s.comment.end());
  }
  Bytes h = Frame(b);
  // The packed data follows the framed header, so the header CRC does not cover it.
  h.insert(h.end(), s.packed.begin(), s.packed.end());
  return h;
}

FileSpec StoredFile(const std::string& name, const Bytes& data) {
  FileSpec s;
  s.name = name;
  s.packed = data;
  s.unpacked = uint32_t(data.size());
  s.crc = AceCrc(data);
  // Method 0: the packed bytes are the data unchanged, with the size and CRC taken from that data.
  s.method = 0;
  return s;
}

std::vector<uint32_t> CodesFor(std::vector<uint8_t> lengths, int bits) {
  // Builds a decode table from the lengths and reads each symbol's code back from the first slot
  // that holds it. With bits 7 and a 4-bit symbol at slot 0b1010000, the code is 0b1010. Symbols
  // of length 0 keep 0xFFFFFFFF.
  std::vector<uint16_t> table(size_t(1) << bits, 0xFFFF);
  std::vector<uint8_t> copy = lengths;
  BuildDecodeTable(bits, int(lengths.size()) - 1, copy.data(), table.data());
  std::vector<uint32_t> codes(lengths.size(), 0xFFFFFFFF);
  for (size_t i = 0; i < table.size(); ++i) {
    uint16_t s = table[i];
    if (s < codes.size() && codes[s] == 0xFFFFFFFF && lengths[s])
      codes[s] = uint32_t(i) >> (bits - lengths[s]);
  }
  return codes;
}

void PutCodeTable(AceBitWriter& bits, const std::vector<uint8_t>& lengths) {
  // Width symbols 0..15 (15 is the run symbol), all with 4-bit codes; every
  // length is written as a delta modulo 15 with no offset.
  bits.Put(uint32_t(lengths.size() - 1), 9);
  bits.Put(0, 4);
  bits.Put(15, 4);
  // Sixteen 3-bit width lengths of 4; these match the all-4 table that CodesFor is given just
  // below, so width[delta] uses the same codes.
  for (int k = 0; k < 16; ++k) bits.Put(4, 3);
  std::vector<uint32_t> width = CodesFor(std::vector<uint8_t>(16, 4), 7);
  int previous = 0;
  for (uint8_t v : lengths) {
    // For an all-9 table, the first delta is 9 and every later one is 0.
    int delta = (int(v) - previous + 15) % 15;
    bits.Put(width[delta], 4);
    previous = v;
  }
}

// The main and length codes match the all-9 and all-8 tables that Finish writes before each block.
StreamWriter::StreamWriter()
    : mainCodes(CodesFor(std::vector<uint8_t>(kMainSymbols, 9), kTableBits)),
      lengthCodes(CodesFor(std::vector<uint8_t>(kLengthSymbols, 8), kTableBits)) {}

// Op fields are symbol, extra value, extra bit count and length symbol; -1 means no length code
// follows.
void StreamWriter::Literal(uint8_t byte) { ops.push_back({byte, 0, 0, -1}); }

// The symbol is 260 plus the distance's bit width, and the extra bits drop its top bit. Example: d
// = 300 has width 9, giving symbol 269 and extra 44 in 8 bits; with base 3, length 5 becomes
// length symbol 2.
void StreamWriter::NewDistance(uint32_t d, int length) {
  int b = d <= 1 ? int(d) : std::bit_width(d);
  int base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
  ops.push_back({260 + b, b > 1 ? d - (1u << (b - 1)) : 0, b > 1 ? b - 1 : 0, length - base});
}

void StreamWriter::Reuse(int k, int length) {
  // Reuse symbols are 256 + k; the first two recent distances have length base 2, the others 3.
  ops.push_back({256 + k, 0, 0, length - (k < 2 ? 2 : 3)});
}

Bytes StreamWriter::Finish(size_t blockSize) {
  Bytes out;
  AceBitWriter bits(out);
  for (size_t at = 0, n; at < ops.size(); at += n) {
    n = std::min(blockSize, ops.size() - at);
    // A block of exactly 65536 ops is kept whole and written as 0 by the masked 15-bit count; any
    // other size is cut to 32767.
    if (n != 65536) n = std::min<size_t>(n, 32767);  // what 15 bits can say
    PutCodeTable(bits, std::vector<uint8_t>(kMainSymbols, 9));
    PutCodeTable(bits, std::vector<uint8_t>(kLengthSymbols, 8));
    bits.Put(uint32_t(n & 0x7FFF), 15);
    for (size_t i = at; i < at + n; ++i) {
      const Op& op = ops[i];
      bits.Put(mainCodes[op.symbol], 9);
      bits.Put(op.extra, op.extraBits);
      if (op.lengthSymbol >= 0) bits.Put(lengthCodes[op.lengthSymbol], 8);
    }
  }
  bits.Flush();
  return out;
}

// One literal operation per data byte, emitted with Finish's default block size.
Bytes LiteralStream(const Bytes& data) {
  StreamWriter w;
  for (uint8_t c : data) w.Literal(c);
  return w.Finish();
}
