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

// Copies the stub, appends the payload and makes the result executable. With
// checkMarkers, refuses (and removes the output) when the program's own search
// would find any marker anywhere but at its intended place.
bool WriteInstaller(const std::string& stubPath, std::string_view script,
                    const std::vector<PayloadPackage>& packages, const std::string& outPath,
                    std::string& error, bool checkMarkers = true);
