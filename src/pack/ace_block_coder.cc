/*
 * Encodes parser tokens as blocks that each carry their own main and length codes. Add collects
 * batches in pending_ until 32 pieces' worth are held. Flush then cuts them greedily: starting
 * from one piece, it adds the next piece while one set of codes for both costs no more than two.
 * WriteBlock emits both code tables, the 15-bit count and the codes. Finish must be called once at
 * the end to write what is still pending. CostOf estimates with the same tables that WriteBlock
 * writes.
 */
#include "pack/ace_block_coder.h"

#include <algorithm>

#include "pack/ace_code_table.h"
#include "pack/ace_huffman.h"

namespace {
constexpr uint32_t kMaxCounted = 32767;
constexpr uint32_t kWrapped = 65536;
// Pieces held back before deciding on block borders.
constexpr size_t kPiecesPerFlush = 32;

struct Stats {
  std::vector<uint32_t> main = std::vector<uint32_t>(kAceMainSymbols, 0);
  std::vector<uint32_t> len = std::vector<uint32_t>(kAceLenSymbols, 0);
};

void Gather(const AceToken* t, size_t n, Stats& s) {
  for (size_t k = 0; k < n; ++k) {
    ++s.main[t[k].main];
    // Only match symbols, 256 and up, carry a length symbol.
    if (t[k].main >= 256) ++s.len[t[k].lenSym];
  }
}

uint64_t CostOf(const Stats& s) {
  const std::vector<uint8_t> ml = BuildCodeLengths(s.main, kAceCodeBits);
  const std::vector<uint8_t> ll = BuildCodeLengths(s.len, kAceCodeBits);
  // 15 bits for the block's symbol count, plus both tables at their cheapest layout.
  uint64_t bits = 15 + WriteCodeTable(ml, nullptr) + WriteCodeTable(ll, nullptr);
  for (int k = 0; k < kAceMainSymbols; ++k) bits += uint64_t(s.main[k]) * ml[k];
  for (int k = 0; k < kAceLenSymbols; ++k) bits += uint64_t(s.len[k]) * ll[k];
  return bits;
}

int HighestCoded(const std::vector<uint8_t>& lengths) {
  int n = 0;
  for (int s = 0; s < int(lengths.size()); ++s)
    if (lengths[s]) n = s;
  return n;
}
}  // namespace

uint64_t AceBlockCost(const AceToken* tokens, size_t count) {
  Stats s;
  Gather(tokens, count, s);
  return CostOf(s);
}

AceBlockCoder::AceBlockCoder(AceBitWriter& out, AceBlockLayout layout) : out_(out), layout_(layout) {}

void AceBlockCoder::Add(const std::vector<AceToken>& tokens) {
  pending_.insert(pending_.end(), tokens.begin(), tokens.end());
  if (pending_.size() >= size_t(layout_.piece) * kPiecesPerFlush) Flush();
}

void AceBlockCoder::Finish() { Flush(); }

void AceBlockCoder::Flush() {
  const size_t total = pending_.size();
  size_t begin = 0;
  while (begin < total) {
    size_t end = std::min(total, begin + layout_.piece);
    Stats cur;
    Gather(&pending_[begin], end - begin, cur);
    uint64_t curCost = CostOf(cur);
    while (end < total) {
      const size_t next = std::min(total, end + layout_.piece);
      const size_t merged = next - begin;
      // Stops before a merge above the layout limit or a count that the 15-bit field cannot carry.
      // 65536 is allowed because its low 15 bits are 0.
      if (merged > layout_.maxBlock || (merged > kMaxCounted && merged != kWrapped)) break;
      Stats piece, both = cur;
      Gather(&pending_[end], next - end, piece);
      Gather(&pending_[end], next - end, both);
      const uint64_t bothCost = CostOf(both);
      // On equal cost the pieces merge, saving one pair of tables.
      if (bothCost > curCost + CostOf(piece)) break;
      cur = both;
      curCost = bothCost;
      end = next;
    }
    WriteBlock(begin, end);
    begin = end;
  }
  pending_.clear();
}

void AceBlockCoder::WriteBlock(size_t begin, size_t end) {
  const size_t count = end - begin;
  // Reached when a single piece is already too large. Example: 40000 tokens are split into two
  // blocks of 20000.
  if (count > kMaxCounted && count != kWrapped) {
    const size_t half = begin + count / 2;
    WriteBlock(begin, half);
    WriteBlock(half, end);
    return;
  }
  Stats s;
  Gather(&pending_[begin], count, s);
  const std::vector<uint8_t> ml = BuildCodeLengths(s.main, kAceCodeBits);
  const std::vector<uint8_t> ll = BuildCodeLengths(s.len, kAceCodeBits);
  WriteCodeTable(ml, &out_);
  WriteCodeTable(ll, &out_);
  // 65536 is written as 0 here.
  out_.Put(uint32_t(count & 0x7FFF), 15);
  // Codes are assigned only up to the highest symbol in use.
  const std::vector<uint32_t> mc = AssignCodes(ml, HighestCoded(ml) + 1);
  const std::vector<uint32_t> lc = AssignCodes(ll, HighestCoded(ll) + 1);
  for (size_t k = begin; k < end; ++k) {
    const AceToken& t = pending_[k];
    out_.Put(mc[t.main], ml[t.main]);
    if (t.main < 256) continue;
    // A match's extra bits go out before its length code.
    if (t.extraBits) out_.Put(t.extra, t.extraBits);
    out_.Put(lc[t.lenSym], ll[t.lenSym]);
  }
}
