/*
 * Chooses tokens by a shortest-path search over segments of up to 4096 positions, each node
 * holding the cheapest cost to reach it and the recent distances along that path. At each position
 * a literal, the four recent distances and the finder's matches are offered, priced from adaptive
 * counts in sixteenths of a bit. The best path is then walked back and emitted. ParseEntry drives
 * the segments, feeds the emitted tokens back into the counts, reprices once 1024 tokens have
 * accumulated and hands tokens to the sink in batches.
 */
#include "pack/ace_parser.h"

#include <algorithm>
#include <cmath>

namespace {
// Long segments lose little at their cut points; 4 KiB keeps the node array
// in the cache.
constexpr size_t kSegment = 4096;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kBit = 16;
// Prices follow the statistics in steps; every step costs a few hundred logs.
constexpr size_t kTokensPerUpdate = 1024;

struct LevelRow {
  int chain;
  uint32_t nice;
};
// Indexed by the level after clamping to 1..9, so row 0 is never read; each row is the finder's
// chain depth and the length at which a match is taken as found.
constexpr LevelRow kLevels[10] = {{1, 8},   {1, 8},   {2, 12},  {4, 16},   {6, 24},
                                  {10, 28}, {16, 32}, {32, 48}, {128, 96}, {1024, 259}};
}  // namespace

AceParseSettings AceSettingsForLevel(int level) {
  // Out-of-range levels use the nearest end, e.g. 0 reads row 1 and 12 reads row 9.
  level = std::clamp(level, 1, 9);
  return {kLevels[level].chain, kLevels[level].nice};
}

AceParser::AceParser(AceMatchFinder& finder, uint32_t niceLength)
    : finder_(finder), nice_(niceLength), nodes_(kSegment + kAceMaxMatch + 1),
      matches_(kAceMaxMatch + 2), mainCount_(kAceMainSymbols), lenCount_(kAceLenSymbols),
      mainCost_(kAceMainSymbols), lenCost_(kAceLenSymbols) {
  // A prior that favours literals a little and short lengths strongly, until
  // the entry's own statistics take over.
  for (int s = 0; s < 256; ++s) mainCount_[s] = 4;
  for (int s = 256; s < kAceMainSymbols; ++s) mainCount_[s] = 8;
  // Length symbol l starts at 1 + (64 >> min(l, 6)): 65 for l = 0, 33 for l = 1, down to 2 from l
  // = 6 on.
  for (int l = 0; l < kAceLenSymbols; ++l) lenCount_[l] = 1 + (64 >> std::min(l, 6));
  UpdateCosts();
}

void AceParser::UpdateCosts() {
  auto price = [](const std::vector<uint32_t>& count, std::vector<uint32_t>& cost) {
    uint64_t total = 0;
    for (uint32_t c : count) total += c;
    // A symbol costs log2(total + 1) - log2(count + 0.5) bits, clamped to 1..15: with total 1023
    // and count 63 that is about 4.01 bits, stored as 64.
    const double top = std::log2(double(total) + 1.0);
    for (size_t s = 0; s < count.size(); ++s) {
      double bits = top - std::log2(double(count[s]) + 0.5);
      bits = std::clamp(bits, 1.0, 15.0);
      cost[s] = uint32_t(bits * kBit + 0.5);
    }
  };
  price(mainCount_, mainCost_);
  price(lenCount_, lenCost_);
}

void AceParser::Count(const AceToken& t) {
  // Each emitted token adds 2 to its main symbol and, for matches, 2 to its length symbol.
  mainCount_[t.main] += 2;
  if (t.main >= 256) lenCount_[t.lenSym] += 2;
}

void AceParser::ParseEntry(size_t start, size_t end, size_t minPos, Sink sink, void* context) {
  constexpr size_t kBatch = 1 << 16;
  std::vector<AceToken>& tokens = batch_;
  tokens.clear();
  // Every slot starts at distance value 0, that is one byte back.
  uint32_t reps[4] = {0, 0, 0, 0};
  size_t pos = start;
  while (pos < end) {
    const size_t before = tokens.size();
    // Segment returns where its path stopped, which can be short of the segment end after a
    // nice-length match, and updates reps in place to the state there.
    pos = Segment(pos, end, minPos, reps, tokens);
    for (size_t k = before; k < tokens.size(); ++k) Count(tokens[k]);
    sinceUpdate_ += tokens.size() - before;
    if (sinceUpdate_ >= kTokensPerUpdate) {
      sinceUpdate_ = 0;
      uint64_t total = 0;
      for (uint32_t c : mainCount_) total += c;
      // Halving all counts once the main total passes 65536 lets recent tokens outweigh old ones.
      if (total > (1u << 16)) {
        for (uint32_t& c : mainCount_) c = (c + 1) / 2;
        for (uint32_t& c : lenCount_) c = (c + 1) / 2;
      }
      UpdateCosts();
    }
    // Tokens leave in batches of at least 65536; the remainder goes after the loop.
    if (tokens.size() >= kBatch) {
      sink(context, tokens);
      tokens.clear();
    }
  }
  if (!tokens.empty()) sink(context, tokens);
  tokens.clear();
}

size_t AceParser::Segment(size_t start, size_t end, size_t minPos, uint32_t reps[4],
                          std::vector<AceToken>& tokens) {
  const size_t span = std::min(kSegment, end - start);
  // Nodes are made ready just ahead of the furthest step, so a segment that a
  // long match cuts short costs only what it used.
  size_t ready = 1;
  // Node 0 is the segment start: cost 0 and the recent distances carried in from the previous
  // segment.
  nodes_[0].cost = 0;
  std::copy(reps, reps + 4, nodes_[0].reps);
  // Without a nice-length match the path ends at the segment's last node.
  size_t last = span;  // node the path ends at

  auto relax = [&](size_t j, uint32_t cost, uint16_t length, uint8_t kind, uint32_t back) {
    Node& n = nodes_[j];
    // Only a strictly cheaper cost replaces a node, so among equal costs the first offer stays.
    if (cost < n.cost) {
      n.cost = cost;
      n.length = length;
      n.kind = kind;
      n.back = back;
    }
  };

  for (size_t i = 0; i < span; ++i) {
    const size_t pos = start + i;
    Node& node = nodes_[i];
    if (i > 0) {
      // The recent distances along the cheapest way here.
      const Node& from = nodes_[i - node.length];
      if (node.kind == 0) {
        std::copy(from.reps, from.reps + 4, node.reps);
      } else if (node.kind == 5) {
        node.reps[0] = node.back - 1;
        std::copy(from.reps, from.reps + 3, node.reps + 1);
      } else {
        // Reusing slot k moves it to the front and shifts the slots before it back, e.g. {a,b,c,d}
        // with kind 3 becomes {c,a,b,d}.
        const int k = node.kind - 1;
        const uint32_t d = from.reps[k];
        std::copy(from.reps, from.reps + 4, node.reps);
        for (int c = k; c > 0; --c) node.reps[c] = node.reps[c - 1];
        node.reps[0] = d;
      }
    }
    const uint32_t base = node.cost;
    // Nodes up to i + 259 get infinite cost just before any step from i can reach them.
    for (const size_t want = std::min(nodes_.size(), i + kAceMaxMatch + 1); ready < want; ++ready)
      nodes_[ready].cost = kInfinite;
    // Oldest position a copy may read: minPos or one window back, whichever is later.
    const size_t lowest = std::max(minPos, pos > kAceWindow ? pos - kAceWindow : size_t(0));
    uint32_t longest = 0;
    size_t longestEnd = 0;

    relax(i + 1, base + mainCost_[*finder_.At(pos)], 1, 0, 0);

    for (int k = 0; k < 4; ++k) {
      const uint32_t back = node.reps[k] + 1;
      bool seen = false;
      // A distance already held by an earlier slot is skipped, as that slot codes the same copy.
      for (int q = 0; q < k; ++q) seen |= node.reps[q] == node.reps[k];
      if (seen || pos < lowest + back) continue;
      // Slots 0 and 1 code lengths from 2, slots 2 and 3 from 3, each with 256 lengths as length
      // symbols 0..255.
      const uint32_t first = k < 2 ? 2 : 3;
      const uint32_t cap = uint32_t(std::min<size_t>(first + 255, end - pos));
      if (cap < first) continue;
      const uint32_t len = finder_.MatchLength(pos, back, cap);
      if (len < first) continue;
      const uint32_t head = base + mainCost_[256 + k];
      for (uint32_t l = first; l <= len; ++l)
        relax(i + l, head + lenCost_[l - first], uint16_t(l), uint8_t(1 + k), 0);
      if (len > longest) longest = len, longestEnd = i + len;
    }

    // Find also inserts pos, so each position is in the tables before later positions search.
    const size_t found = finder_.Find(pos, minPos, end, matches_.data());
    uint32_t done = 1;
    for (size_t m = 0; m < found; ++m) {
      const AceMatch& match = matches_[m];
      const uint32_t d = match.back - 1;
      const uint32_t first = AceBaseLength(d);
      const uint32_t cls = AceDistanceClass(d);
      // Besides its class symbol, a new distance pays a full bit for each raw bit: class cls >= 2
      // carries cls - 1 bits.
      const uint32_t head = base + mainCost_[260 + cls] + (cls >= 2 ? (cls - 1) * kBit : 0);
      // Lengths up to done were already offered by an earlier match in the list, so each match
      // prices only the lengths it adds, never below its base length.
      for (uint32_t l = std::max(done + 1, first); l <= match.length; ++l)
        relax(i + l, head + lenCost_[l - first], uint16_t(l), 5, match.back);
      done = std::max(done, match.length);
      if (match.length > longest) longest = match.length, longestEnd = i + match.length;
    }

    // The segment then ends where that match ends; the cheapest path to that node is emitted,
    // whichever steps it uses.
    if (longest >= nice_) {
      // A long match is taken as found: its inner positions only feed the finder.
      for (size_t q = pos + 1; q < start + longestEnd; ++q) finder_.Insert(q);
      last = longestEnd;
      break;
    }
  }
  // Walk back from the end, then emit forwards, keeping the recent distances
  // by the same rules the extractor applies.
  path_.clear();
  // Following each node's step length back from the end collects the chosen steps in reverse.
  for (size_t j = last; j > 0; j -= nodes_[j].length) path_.push_back(uint32_t(j));
  uint32_t endReps[4];
  std::copy(nodes_[0].reps, nodes_[0].reps + 4, endReps);
  for (size_t q = path_.size(); q-- > 0;) {
    const Node& n = nodes_[path_[q]];
    AceToken t{};
    if (n.kind == 0) {
      // A literal's byte is the one just before its node.
      t.main = *finder_.At(start + path_[q] - 1);
    } else if (n.kind == 5) {
      const uint32_t d = n.back - 1;
      const uint32_t cls = AceDistanceClass(d);
      t.main = uint16_t(260 + cls);
      // E.g. a 10-byte copy at d = 300 (base 3) gives length symbol 7.
      t.lenSym = uint8_t(n.length - AceBaseLength(d));
      if (cls >= 2) {
        t.extraBits = uint8_t(cls - 1);
        // The raw bits are the distance minus its class's lower bound: d = 300 is class 9 and
        // stores 300 - 256 = 44 in 8 bits.
        t.extra = d - (1u << (cls - 1));
      }
      endReps[3] = endReps[2], endReps[2] = endReps[1], endReps[1] = endReps[0];
      endReps[0] = d;
    } else {
      const int k = n.kind - 1;
      t.main = uint16_t(256 + k);
      t.lenSym = uint8_t(n.length - (k < 2 ? 2 : 3));
      const uint32_t d = endReps[k];
      for (int c = k; c > 0; --c) endReps[c] = endReps[c - 1];
      endReps[0] = d;
    }
    tokens.push_back(t);
  }
  // The final state goes back to ParseEntry for the next segment.
  std::copy(endReps, endReps + 4, reps);
  return start + last;
}
