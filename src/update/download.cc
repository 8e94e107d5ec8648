// Fetching and starting the new release's installer.
//
// Everything this step works with comes from the update server: the site
// locations, the installer's file name and its signature. The location must
// hold no control characters (they would change what the transfer asks
// for), and the file name must be a plain name in the current directory.
//
// The server's file name is never trusted to point at a file we may touch:
// the transfer goes into a fresh name that nothing else uses, the maker's
// signature (which covers the file name as well as the bytes) is checked
// there, and only then is the file put under its name. An existing file of
// that name is never deleted or replaced: when it holds the very same bytes
// it is an earlier download of this release and is started as it is;
// otherwise it belongs to someone else and stays, and nothing is started.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "os2/files.h"
#include "os2/temp_files.h"
#include "update/signature.h"
#include "update/start_program.h"
#include "update/update.h"
#include "update/update_server.h"

namespace {

constexpr size_t kPrefixLength = 6;  // "ftp://"

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool IsPlainFileName(const char* name) {
  if (name[0] == '\0' || std::strspn(name, ".") == std::strlen(name)) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p < 0x20 || *p == 0x7F || std::strchr("\\/:*?\"<>|", *p)) return false;
  return true;
}

bool SameBytes(const std::string& hostA, const std::string& hostB) {
  std::ifstream a(hostA, std::ios::binary), b(hostB, std::ios::binary);
  if (!a || !b) return false;
  return std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
}

std::string BaseName(const std::string& hostPath) {
  return hostPath.substr(hostPath.find_last_of('/') + 1);
}

enum class Placement { kPlaced, kAlreadyThere, kNameTaken, kFailed };

// Moves the verified download under its name without replacing anything.
Placement PlaceDownload(const std::string& hostFresh, const std::string& hostTarget) {
  if (::link(hostFresh.c_str(), hostTarget.c_str()) == 0) {
    RemoveTempFile(hostFresh);
    return Placement::kPlaced;
  }
  const int error = errno;
  const bool same = error == EEXIST && SameBytes(hostFresh, hostTarget);
  RemoveTempFile(hostFresh);
  if (error != EEXIST) return Placement::kFailed;
  return same ? Placement::kAlreadyThere : Placement::kNameTaken;
}

}  // namespace

void DownloadNewVersion() {
  if (DownloadSite < 0 || DownloadSite > 3) return;
  const char* location = WebLocation[DownloadSite];
  if (strncasecmp(location, "ftp", 3) != 0) return;
  if (std::strlen(location) < kPrefixLength + 1) {
    ReportWithoutAbort("Unable to determine path to file.");
    return;
  }

  const std::string afterPrefix = location + kPrefixLength;
  const size_t slash = afterPrefix.find('/');
  const std::string host = afterPrefix.substr(0, slash);
  const std::string remotePath = slash == std::string::npos ? "" : afterPrefix.substr(slash);
  std::string hostTarget;
  if (HasControlCharacter(afterPrefix) || !IsPlainFileName(WebFileName) ||
      !HostPathOf(WebFileName, hostTarget)) {
    ReportWithoutAbort("Unable to determine path to file.");
    return;
  }

  std::string hostFresh;
  const int fd = CreateTempFileBeside(hostTarget, ".quivox-update-", hostFresh);
  if (fd < 0) {
    ReportWithoutAbort("Error downloading new version.");
    return;
  }
  // Readable like any file the transfer makes; mkostemp's 0600 would stay.
  ::fchmod(fd, 0644);
  ::close(fd);
  const std::string fresh = BaseName(hostFresh);
  if (FetchFile(host.c_str(), fresh.c_str(), remotePath.c_str()) != 0) {
    RemoveTempFile(hostFresh);
    ReportWithoutAbort("Error downloading new version.");
    return;
  }
  if (!InstallerSignatureValid(fresh, WebFileName, WebSignature, MakerPublicKey())) {
    RemoveTempFile(hostFresh);
    ReportWithoutAbort(
        "The downloaded new version does not carry a valid signature from Kelvaro.  It has been "
        "deleted and was not started.");
    return;
  }
  switch (PlaceDownload(hostFresh, hostTarget)) {
    case Placement::kPlaced:
    case Placement::kAlreadyThere:
      break;
    case Placement::kNameTaken: {
      char text[512];
      std::snprintf(text, sizeof text,
                    "A different file named %s is already in the root of the boot drive.  It was "
                    "left as it is, and the new version was not saved and not started.",
                    WebFileName);
      ReportWithoutAbort(text);
      return;
    }
    case Placement::kFailed:
      ReportWithoutAbort("Error downloading new version.");
      return;
  }
  if (StartProgram(WebFileName) != 0) {
    ReportWithoutAbort("Unable to start the new version.");
    return;
  }
  EndProcess(-1);
}
