// A strict reader of ACE archives, written apart from the extractor, that
// takes no liberties: it reports every place where an archive needs more
// tolerance than the format's own rules give (a match running past the
// entry's size, a table that cannot be built, bits read past the packed
// data, a header CRC that does not match).
#pragma once
#include <string>
#include <vector>

#include "acereview/assembler.h"

namespace acereview {

struct ReadEntry {
  std::string name;
  Bytes data;
  uint16_t flags = 0;
  uint32_t time = 0, attributes = 0;
  uint8_t method = 0;
  std::string comment;
};

struct ReadArchive {
  bool solid = false;
  uint32_t creationTime = 0;
  std::string comment;
  std::vector<ReadEntry> entries;
  std::vector<std::string> faults;  // empty: the archive is clean
};

ReadArchive ReadStrictly(const Bytes& archive);

}  // namespace acereview
