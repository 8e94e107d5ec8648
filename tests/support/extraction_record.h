// Runs the installer's extraction (ExtractPackage) over archive bytes and
// records what it did: messages, placements, the files written, stamps,
// deletions and comments. Shared by the decoder, review and writer tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
  bool Has(const std::string& message) const;
};

// Answers a placement: false is "not to be written".
using PlacementAnswer = std::function<bool(const std::string& path, uint32_t attributes)>;

// Makes prefix + archive the PayloadStream (a temporary file the caller
// closes), with the archive at offset prefix.size().
std::FILE* StageArchive(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& prefix = {});

// Extracts `name` (all entries when null) from the staged archive, writing
// placed files under `folder`. The extraction callbacks are left pointing
// at the recorder: callers put back their own before the next extraction.
ExtractionRecord RecordExtraction(const char* name, const std::string& folder,
                                  PlacementAnswer answer);
