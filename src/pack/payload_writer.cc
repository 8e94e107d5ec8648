// Installers are the stub's bytes followed by the payload. The installer finds
// every part of the payload by searching from the start of its own file for
// marker texts that are not delimited from what follows them, so a marker can
// be found too early: inside the stub, inside the script ("QUIVOX" ending one
// field and "ACE0" starting the next), inside an earlier archive, or as the
// front of a longer package marker with its record ("QUIVOX-ACE1" + "2..."
// reads as package 12). Rather than reason about each case, the written file
// is searched exactly the way the installer will search it.
#include "pack/payload_writer.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "payload/payload.h"

const char kHeaderMarker[] = "QUIVOX-HEADER";
const char kPackagePrefix[] = "QUIVOX-ACE";

std::string PackageMarker(int n) { return kPackagePrefix + std::to_string(n); }

namespace {
struct Layout {
  int64_t header = 0;
  std::vector<int64_t> packages;
};

std::string Record(const PayloadPackage& p) {
  return std::to_string(p.fileCount) + "-" + std::to_string(p.archive.size()) + "~";
}

Layout LayoutOf(int64_t stubSize, std::string_view script,
                const std::vector<PayloadPackage>& packages) {
  Layout layout;
  layout.header = stubSize;
  int64_t at = stubSize + static_cast<int64_t>(sizeof kHeaderMarker - 1 + script.size());
  for (size_t n = 0; n < packages.size(); ++n) {
    layout.packages.push_back(at);
    at += static_cast<int64_t>(PackageMarker(static_cast<int>(n)).size() +
                               Record(packages[n]).size() + packages[n].archive.size());
  }
  return layout;
}

bool CheckAt(std::FILE* file, const std::string& marker, int64_t expected, const char* what,
             std::string& error) {
  const int32_t found = FindMarkerInStream(file, marker.data(), marker.size());
  if (found == expected) return true;
  error = std::string(what) + " marker \"" + marker + "\" is found first at offset " +
          std::to_string(found) + ", not at its place " + std::to_string(expected);
  if (found >= 0 && found < expected) error += " (an earlier part of the file holds the same text)";
  return false;
}

bool CheckLayout(const std::string& path, const Layout& layout, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read " + path;
    return false;
  }
  bool ok = CheckAt(file, kHeaderMarker, layout.header, "the header", error);
  for (size_t n = 0; ok && n < layout.packages.size(); ++n) {
    const std::string what = "package " + std::to_string(n) + "'s";
    ok = CheckAt(file, PackageMarker(static_cast<int>(n)), layout.packages[n], what.c_str(), error);
  }
  std::fclose(file);
  return ok;
}
}  // namespace

std::string BuildPayload(std::string_view script, const std::vector<PayloadPackage>& packages) {
  std::string out(kHeaderMarker);
  out.append(script);
  for (size_t n = 0; n < packages.size(); ++n) {
    out += PackageMarker(static_cast<int>(n));
    out += Record(packages[n]);
    out += packages[n].archive;
  }
  return out;
}

bool CheckInstallerStub(std::string_view stub, const std::string& path, std::string& error) {
  if (stub.substr(0, 4) != std::string_view("\x7F" "ELF", 4)) {
    error = path + " is not an installer stub: not an executable program (give build/quivox-stub)";
    return false;
  }
  if (stub.find(kEncodedHeaderPrefix) == std::string_view::npos ||
      stub.find(kEncodedPackagePrefix) == std::string_view::npos) {
    error = path + " is not an installer stub: a program, but not the Quivox installer";
    return false;
  }
  if (stub.find(kHeaderMarker) != std::string_view::npos) {
    error = path + " already carries a payload: it is an installer, not a stub";
    return false;
  }
  return true;
}

bool WriteInstaller(std::string_view stub, std::string_view script,
                    const std::vector<PayloadPackage>& packages, const std::string& outPath,
                    std::string& error, bool checkMarkers) {
  const Layout layout = LayoutOf(static_cast<int64_t>(stub.size()), script, packages);
  int64_t total = static_cast<int64_t>(stub.size() + sizeof kHeaderMarker - 1 + script.size());
  for (size_t n = 0; n < packages.size(); ++n)
    total += static_cast<int64_t>(PackageMarker(static_cast<int>(n)).size() +
                                  Record(packages[n]).size() + packages[n].archive.size());
  // The installer keeps file offsets in 32 signed bits.
  if (total > std::numeric_limits<int32_t>::max()) {
    error = "the installer would exceed 2 GiB, which its file offsets cannot address";
    return false;
  }
  const std::string temp = outPath + ".part";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  // Piece by piece, so the archives are not copied once more into one payload.
  bool written = std::fwrite(stub.data(), 1, stub.size(), out) == stub.size();
  const auto put = [&](std::string_view piece) {
    written = written && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  };
  put(kHeaderMarker);
  put(script);
  for (size_t n = 0; n < packages.size(); ++n) {
    put(PackageMarker(static_cast<int>(n)));
    put(Record(packages[n]));
    put(packages[n].archive);
  }
  if (std::fclose(out) != 0 || !written) {
    std::remove(temp.c_str());
    error = "cannot write " + temp;
    return false;
  }
  if (checkMarkers && !CheckLayout(temp, layout, error)) {
    std::remove(temp.c_str());
    return false;
  }
  chmod(temp.c_str(), 0755);
  if (std::rename(temp.c_str(), outPath.c_str()) != 0) {
    error = "cannot rename " + temp + " to " + outPath + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
