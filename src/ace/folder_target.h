// Extraction into a plain host folder, for the tools that unpack an archive
// without installing it. Entry names are outside input: an empty or absolute
// name, or one that climbs out of the folder, is refused and never followed,
// and no link on the way is followed either.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "ace/extract.h"

class FolderTarget {
 public:
  // Refusals are printed as "PREFIX: refusing "NAME": WHY" on stderr.
  FolderTarget(std::string folder, std::string prefix);

  // Placement, time stamp and removal for an Extractor's hooks; the target
  // must outlive the extraction.
  void Attach(ExtractionHooks& hooks);
  Placement Place(const char* name, uint32_t attributes);
  void Stamp(const char* name, uint32_t dosTime);
  void Remove(const char* name);

  int refused() const { return refused_; }
  // The entry whose file was opened last ("" once none is open).
  const std::string& lastPlaced() const { return lastPlaced_; }
  void ForgetLastPlaced() { lastPlaced_.clear(); }

 private:
  bool Refuse(const char* name, const char* why);
  bool HostPath(const char* name, std::string& host, std::vector<std::string>& parts);
  bool MakeDirs(const std::vector<std::string>& parts, size_t count);

  std::string folder_, prefix_;
  std::map<std::string, std::string> hostOf_;
  std::string lastPlaced_;
  int refused_ = 0;
};
