// The packager's ACE writer: turns files into an archive the installer reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack_progress.h"

struct AceEntryInput {
  std::string name;              // archive name, '\' separated: "USERDIR\BIN\X.DLL"
  std::string hostPath;          // content from this file ...
  std::vector<uint8_t> data;     // ... or from memory when useData is set
  bool useData = false;
  bool directory = false;        // a directory entry: no data, attribute 0x10
  uint32_t attributes = 0x20;    // OS/2 attribute bits (0x10 is added for directories)
  uint32_t dosTime = 0;          // DOS date (high half) and time (low half)
  std::string comment;           // stored compressed in the entry header
};

constexpr int kAceDefaultLevel = 5;
constexpr int kAceMaxLevel = 9;

struct AceWriteOptions {
  bool solid = false;            // one dictionary across all entries
  bool store = false;            // method 0 for every entry
  int level = kAceDefaultLevel;  // 1 fastest .. 9 smallest; 0 is the same as store
  std::string comment;           // archive comment, stored in the main header
  uint32_t creationTime = 0;     // DOS time of the main header; 0: newest entry's time
  uint32_t blockSymbols = 0;     // 0: blocks sized by cost; else fixed (<= 32767 or 65536)
  ProgressCallback progress;     // called after each entry (files and input bytes so far)
};

// Host folder -> entries, deterministic: names sorted bytewise per folder, each
// directory entry before its contents, times from the files' modification
// times. Names are namePrefix + '\' + the relative path (no prefix when empty).
// False with a message for an unreadable folder or a name an archive cannot
// carry.
bool CollectFolder(const std::string& folder, const std::string& namePrefix,
                   std::vector<AceEntryInput>& entries, std::string& error);

// Builds a whole archive. fileCount counts the file entries (directories
// included, as the extractor counts every file entry). Same input, same bytes.
bool WriteAceArchive(const std::vector<AceEntryInput>& entries, const AceWriteOptions& options,
                     std::vector<uint8_t>& out, int& fileCount, std::string& error);

// Local modification time of a host file as a DOS time (clamped to 1980..2107).
uint32_t DosTimeFromUnix(int64_t unixSeconds);
