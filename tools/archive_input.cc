/*
 * Opens a file for the pack tool's list, test and extract commands and finds the ACE archives in
 * it. A plain archive gives one range over the whole file. An installer gives one range per
 * package its install script names, each located through its own marker. PayloadStream,
 * ArchiveStart, ArchiveLength and FilesTotal are the shared state the extractor reads, and
 * SelectPackage points them at one range before each extraction. Extractor messages are counted
 * and printed to stderr with the name of the current entry, which the diagnostic output supplies.
 */
#include "archive_input.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "ace/extract.h"
#include "ace/reader.h"
#include "payload/install_script.h"
#include "payload/package_access.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/state.h"

namespace {
const char* commandName = "quivox-pack";
// Shared by the hooks. CaptureExtractionMessages zeroes the count, and SelectPackage clears the
// entry name.
int failures = 0;
std::string entryName;

// Trims leading and trailing newlines so each message prints as one line. For example, "\nCRC
// error\n" during entry a.txt prints as "quivox-pack: a.txt: CRC error".
void OnMessage(const char* text) {
  ++failures;
  std::string t = text;
  while (!t.empty() && t.front() == '\n') t.erase(0, 1);
  while (!t.empty() && t.back() == '\n') t.pop_back();
  if (entryName.empty())
    std::fprintf(stderr, "%s: %s\n", commandName, t.c_str());
  else
    std::fprintf(stderr, "%s: %s: %s\n", commandName, entryName.c_str(), t.c_str());
}

void OnDiagnostic(Diagnostic kind, const char* text) {
  if (kind == Diagnostic::Entry) entryName = text;
}

// Copies the decoded text into a string, then frees the buffer DecodeMarkerPrefix returned with
// delete[].
std::string Decoded(const char* encoded) {
  char* text = DecodeMarkerPrefix(encoded);
  std::string s = text;
  delete[] text;
  return s;
}
}  // namespace

bool OpenArchiveInput(const std::string& path, ArchiveInput& input, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  struct stat st;
  // Directories and other non-regular files are refused. Only a file that opened is closed.
  if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (f) std::fclose(f);
    error = "cannot open " + path;
    return false;
  }
  PayloadStream = f;
  // Sizes above INT32_MAX are clamped, since the ranges are 32-bit.
  const int32_t size = st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
  const int32_t header = FindMarker(Decoded(kEncodedHeaderPrefix).c_str());

  ArchiveStart = 0;
  ArchiveLength = size;
  ResetExtractor();
  const bool archive = FindMainHeader();
  // An archive header that comes before the payload marker, or a file with no marker at all, means
  // a plain archive. It becomes a single range numbered -1 that spans the whole file.
  if (archive && (header < 0 || Archive.mainHeaderOffset < header)) {
    input.installer = false;
    input.packages.push_back({-1, 0, size, -1, ""});
    return true;
  }
  if (header < 0) {
    error = path + " is neither an ACE archive nor an installer with a payload";
    return false;
  }
  input.installer = true;
  ResetInstallScript();
  LoadInstallScript();
  const std::string prefix = Decoded(kEncodedPackagePrefix);
  const int count = InstallScript.PackageCount;
  // At most kMaxPackages packages are read. A package whose marker is missing keeps default
  // offsets, gets a problem text, and the loop goes on.
  for (int n = 0; n < count && n < kMaxPackages; ++n) {
    PackageRange p;
    p.number = n;
    if (FindMarker((prefix + std::to_string(n)).c_str()) < 0) {
      p.problem = "package marker missing";
    } else {
      LocatePackageArchive(n);
      p.start = ArchiveStart;
      p.length = ArchiveLength;
      p.filesTotal = FilesTotal;
    }
    input.packages.push_back(p);
  }
  if (input.packages.empty()) {
    error = path + ": the install script names no packages";
    return false;
  }
  return true;
}

// Points the extractor at one range and resets the counters, run state and abort reason, so each
// package extracts as a fresh run.
void SelectPackage(const PackageRange& package) {
  ArchiveStart = package.start;
  ArchiveLength = package.length;
  FilesTotal = package.filesTotal;
  FilesDone = 0;
  InstallState = RunState::Running;
  AbortReason = 0;
  ResetExtractor();
  entryName.clear();
}

std::string PackageLabel(const PackageRange& package) {
  return package.number < 0 ? "archive" : "package " + std::to_string(package.number);
}

void CaptureExtractionMessages(const char* command) {
  commandName = command;
  failures = 0;
  ExtractMessageHook = OnMessage;
  DiagnosticOutput = OnDiagnostic;
  SetVariable("%USERPATH%", "USERDIR");
}

int CapturedFailures() { return failures; }
const std::string& CurrentEntryName() { return entryName; }

// HeaderEnd::None falls through to the generic message after the switch.
const char* WalkEndProblem() {
  switch (LastHeaderEnd) {
    case HeaderEnd::CleanEnd:
      return nullptr;
    case HeaderEnd::Truncated:
      return "archive truncated (inside a header or an entry's data)";
    case HeaderEnd::BadCrc:
      return "header CRC mismatch";
    case HeaderEnd::Broken:
      return "header too short for its fields";
    case HeaderEnd::None:
      break;
  }
  return "walk ended before the archive's end";
}
