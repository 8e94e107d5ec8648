// Writing installers: the stub with the payload appended behind it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plain marker texts; only the packager may hold them.
extern const char kHeaderMarker[];   // "QUIVOX-HEADER"
extern const char kPackagePrefix[];  // "QUIVOX-ACE"
std::string PackageMarker(int n);    // "QUIVOX-ACE" + n

struct PayloadPackage {
  std::string archive;       // the ACE archive's bytes
  int32_t fileCount = 0;     // first number of the package record
};

// Header marker, script text (written as given: tests need broken ones too),
// then for each package its marker, "files-length~" and the archive.
std::string BuildPayload(std::string_view script, const std::vector<PayloadPackage>& packages);

// Whether bytes read from `path` are an installer stub: an executable that
// holds the encoded marker prefixes and no payload yet (no plain header
// marker). False with the reason.
bool CheckInstallerStub(std::string_view stub, const std::string& path, std::string& error);

// Writes the stub's bytes and the payload behind them to a temporary file
// beside outPath, makes it executable and renames it to outPath, so a failure
// never leaves a partial installer under the real name. With checkMarkers,
// refuses when the program's own search would find any marker anywhere but at
// its intended place.
bool WriteInstaller(std::string_view stub, std::string_view script,
                    const std::vector<PayloadPackage>& packages, const std::string& outPath,
                    std::string& error, bool checkMarkers = true);
