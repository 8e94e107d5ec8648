// Choosing the literals and matches of an entry: a shortest-path parse over
// segments of the input, priced with adaptive symbol costs, aware of the four
// recent distances the format can reuse cheaply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pack/ace_match_finder.h"
#include "pack/ace_token.h"

struct AceParseSettings {
  int maxChain;
  uint32_t niceLength;
};
AceParseSettings AceSettingsForLevel(int level);

class AceParser {
 public:
  AceParser(AceMatchFinder& finder, uint32_t niceLength);
  // Parses stream bytes [start, end); matches copy from no earlier than
  // minPos. Recent distances start afresh, symbol costs carry on. Tokens are
  // handed to sink in batches (the vector is cleared after each call).
  using Sink = void (*)(void* context, std::vector<AceToken>& tokens);
  void ParseEntry(size_t start, size_t end, size_t minPos, Sink sink, void* context);

 private:
  struct Node {
    uint32_t cost;
    uint16_t length;  // of the step that reaches this node; 1 for a literal
    uint8_t kind;     // 0 literal, 1..4 recent distance 0..3, 5 new distance
    uint32_t back;    // new distance: bytes back
    uint32_t reps[4]; // recent distance values, most recent first
  };
  void UpdateCosts();
  void Count(const AceToken& t);
  size_t Segment(size_t start, size_t end, size_t minPos, uint32_t reps[4],
                 std::vector<AceToken>& tokens);

  AceMatchFinder& finder_;
  uint32_t nice_;
  std::vector<Node> nodes_;
  std::vector<AceMatch> matches_;
  std::vector<uint32_t> path_;
  std::vector<AceToken> batch_;
  size_t sinceUpdate_ = 0;
  std::vector<uint32_t> mainCount_, lenCount_;
  std::vector<uint32_t> mainCost_, lenCost_;  // sixteenths of a bit
};
