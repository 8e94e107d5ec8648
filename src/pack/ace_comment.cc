/*
 * Packs a comment as a 15-bit size, a Huffman code table and a symbol stream. Symbols 0..255 are
 * literals and 256..282 are copies whose source is never searched for: it is predicted by
 * replaying the reader's slot table, and a copy is used only while that source keeps matching.
 */
#include "pack/ace_comment.h"

#include <algorithm>

#include "pack/ace_bit_writer.h"
#include "pack/ace_code_table.h"
#include "pack/ace_huffman.h"
#include "pack/ace_token.h"

void PackAceComment(const std::string& text, std::vector<uint8_t>& out) {
  // Text beyond 32767 bytes is cut off, since the size field has 15 bits.
  const size_t size = std::min<size_t>(text.size(), 0x7FFF);
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  // The reader predicts the copy source from the two bytes before each symbol;
  // replaying its slot table gives the only source a copy may use.
  std::vector<uint16_t> symbols;
  std::vector<uint32_t> slot(511, 0);
  uint32_t j = 0;
  for (size_t i = 0; i < size;) {
    if (i > 1) {
      // The key is the sum of the two preceding bytes, 0..510, which is why the table has 511
      // slots.
      const uint32_t key = uint32_t(t[i - 2]) + t[i - 1];
      j = slot[key];
      slot[key] = uint32_t(i);
    }
    size_t len = 0;
    while (len < 28 && i + len < size && j + len < i + len && t[j + len] == t[i + len]) ++len;
    if (len >= 2) {
      // Lengths 2..28 map to symbols 256..282, e.g. a 5-byte copy is symbol 259.
      symbols.push_back(uint16_t(254 + len));
      i += len;
    } else {
      symbols.push_back(t[i]);
      ++i;
    }
  }
  std::vector<uint32_t> freqs(kAceMainSymbols, 0);
  for (uint16_t s : symbols) ++freqs[s];
  const std::vector<uint8_t> lengths = BuildCodeLengths(freqs, kAceCodeBits);
  int n = 0;
  for (int s = 0; s < kAceMainSymbols; ++s)
    if (lengths[s]) n = s;
  const std::vector<uint32_t> codes = AssignCodes(lengths, n + 1);
  AceBitWriter bits(out);
  bits.Put(uint32_t(size), 15);
  WriteCodeTable(lengths, &bits);
  for (uint16_t s : symbols) bits.Put(codes[s], lengths[s]);
  bits.Flush();
}
