// Fetching and starting the new release's installer.
//
// Everything this step works with comes from the update server: the site
// locations, the installer's file name and its signature. The location must
// hold no control characters (they would change what the transfer asks
// for), the file name must be a plain name in the current directory (it is
// deleted and then written, so a path would let the server name any file on
// the machine), and the fetched file must carry the maker's signature before
// it is started; otherwise it is deleted.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "os2/files.h"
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
  if (HasControlCharacter(afterPrefix) || !IsPlainFileName(WebFileName)) {
    ReportWithoutAbort("Unable to determine path to file.");
    return;
  }

  DosDelete(WebFileName);
  if (FetchFile(host.c_str(), WebFileName, remotePath.c_str()) != 0) {
    ReportWithoutAbort("Error downloading new version.");
    return;
  }
  if (!InstallerSignatureValid(WebFileName, WebSignature, MakerPublicKey())) {
    DosDelete(WebFileName);
    ReportWithoutAbort(
        "The downloaded new version does not carry a valid signature from Kelvaro.  It has been "
        "deleted and was not started.");
    return;
  }
  if (StartProgram(WebFileName) != 0) {
    ReportWithoutAbort("Unable to start the new version.");
    return;
  }
  std::exit(-1);
}
