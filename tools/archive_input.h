// What the list, test and extract commands read: an .ace archive, or an
// installer whose payload carries one archive per package.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ace/extract.h"

struct PackageRange {
  int number = -1;  // -1: the whole file is one archive
  int32_t start = 0, length = 0, filesTotal = -1;
  std::string problem;  // set when the package cannot be located
};

struct ArchiveInput {
  bool installer = false;
  std::vector<PackageRange> packages;
};

// Opens the file as the PayloadStream and finds its archives. False with a
// message for a file that is neither.
bool OpenArchiveInput(const std::string& path, ArchiveInput& input, std::string& error);
// Where one package's archive lies in the opened file; forgets the entry
// name of the package before.
ArchiveSource SelectPackage(const PackageRange& package);
// "package 1" or "archive" for messages.
std::string PackageLabel(const PackageRange& package);
// Hooks whose failures go to stderr, prefixed by the entry they concern, and
// are counted; the entry names come from the diagnostic output.
ExtractionHooks CaptureExtractionMessages(const char* command);
// Names keep the stored "USERDIR" (no installation directory).
constexpr const char kToolUserPath[] = "USERDIR";
int CapturedFailures();
const std::string& CurrentEntryName();
// Why the header walk ended, when it was not the archive's clean end.
const char* WalkEndProblem(HeaderEnd end);
