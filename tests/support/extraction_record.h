// Runs the extractor over archive bytes the way the installer does and
// records what it did: messages, placements, the files written, stamps,
// deletions and comments. Shared by the decoder, review and writer tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ace/extract.h"

struct ExtractionRecord {
  std::vector<std::string> messages;
  std::vector<std::string> placed;                      // paths handed to placement
  std::map<std::string, std::vector<uint8_t>> files;    // written files still on disk
  std::map<std::string, uint32_t> attributes;           // as handed to placement
  std::map<std::string, uint32_t> stamps;
  std::vector<std::string> removed;
  std::vector<std::string> comments;
  int extractError = 0;
  int filesDone = 0;
  int installState = 0;
  HeaderEnd walkEnd = HeaderEnd::None;  // why the header walk ended
  ArchiveFacts facts;
  bool Has(const std::string& message) const;
};

// Answers a placement: false is "not to be written".
using PlacementAnswer = std::function<bool(const std::string& path, uint32_t attributes)>;

// Makes prefix + archive the PayloadStream (a temporary file the caller
// closes), with the archive at offset prefix.size().
std::FILE* StageArchive(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& prefix = {});

// Extracts `name` (all entries when null) from the staged archive, writing
// placed files under `folder`. Like the installer it stops at the entry after
// a reported failure and sets ExtractError, FilesDone, InstallState and
// AbortReason from what happened. Extra hooks given in `with` are used
// where the recorder has none of its own (placement wrappers, allocation).
ExtractionRecord RecordExtraction(const char* name, const std::string& folder,
                                  PlacementAnswer answer, const ExtractionHooks& with = {});
