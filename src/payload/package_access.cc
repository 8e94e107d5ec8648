// Finding a package in the payload and fetching single support files.
//
// The record behind a package marker is outside input: its numbers are read
// with saturation, and a record without its "~" leaves the archive starting
// right behind the marker, where the main-header search takes over.
#include "payload/package_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2/files.h"
#include "os2/window.h"
#include "payload/payload.h"
#include "payload/variables.h"
#include "shared/messages.h"
#include "shared/state.h"

int32_t ArchiveStart = 0;
int32_t ArchiveLength = 0;

namespace {
constexpr size_t kRecordWindow = 100;

// Leading blanks, an optional sign, digits; anything else ends the number.
int32_t FieldValue(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int64_t value = 0;
  for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p)
    value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
  return int32_t(negative ? -value : value);
}
}  // namespace

int LocatePackageArchive(int n) {
  char* prefix = DecodeMarkerPrefix(kEncodedPackagePrefix);
  std::string marker = std::string(prefix) + std::to_string(n);
  delete[] prefix;
  int32_t at = FindMarker(marker.c_str());
  if (at < 0) {
    ShowMessage("Could not find ACE header in executable.");
    std::exit(2);
  }
  const int64_t recordStart = int64_t(at) + int64_t(marker.size());
  char record[kRecordWindow] = {};
  size_t got = 0;
  if (std::fseek(PayloadStream, long(recordStart), SEEK_SET) == 0)
    got = std::fread(record, 1, sizeof record, PayloadStream);

  size_t behind = 0, fieldStart = 0;
  for (size_t i = 0, k = 0; i < got; ++i) {
    if (record[i] != '-' && record[i] != '~') continue;
    if (k == 0) {
      FilesDone = 0;
      FilesTotal = FieldValue(record + fieldStart, record + i);
    } else if (k == 1) {
      ArchiveLength = FieldValue(record + fieldStart, record + i);
    }
    if (record[i] == '~') {
      behind = i + 1;
      break;
    }
    ++k;
    fieldStart = i + 1;
  }
  ArchiveStart = int32_t(std::min<int64_t>(recordStart + int64_t(behind), INT32_MAX));
  std::fseek(PayloadStream, ArchiveStart, SEEK_SET);
  return 1;
}

unsigned long ChangeToBootRoot() {
  char* root = ExpandVariables("%BOOTDRIVE%:\\");
  std::string path = root ? root : "";
  delete[] root;
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  for (char& c : path) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (path.empty()) return ERROR_INVALID_DRIVE;
  DosSetDefaultDisk(ULONG(path[0] - 'A' + 1));
  return DosSetCurrentDir(path.c_str());
}

namespace {
ArchiveSource LocatedArchive() { return {PayloadStream, ArchiveStart, ArchiveLength}; }
}  // namespace

ExtractionResult ExtractLocatedPackage(const char* name, TargetOpener open) {
  ExtractError = 0;
  ExtractionHooks hooks;
  hooks.place = [open](const char* path, uint32_t attributes, uint32_t dosTime) {
    Placement placed;
    if (open) placed.fd = open(path, attributes, dosTime);
    placed.status = ExtractionStatus(ExtractError);
    return placed;
  };
  hooks.stamp = StampOs2File;
  hooks.remove = RemoveOs2File;
  hooks.progress = [] {
    if (InstallState == RunState::Aborted) return false;
    ++FilesDone;
    WinSendMsg(CurrentPageWindow, UM_PROGRESS, 0, 0);
    return true;
  };
  hooks.report = [](const ExtractionFailure& failure) {
    AbortWithError("%s", FailureText(failure).c_str());
  };
  const char* userPath = VariableValue("%USERPATH%");
  Extractor extractor(LocatedArchive(), std::move(hooks), userPath ? userPath : "");
  const ExtractionResult result = extractor.Extract(name);
  ExtractError = int(result.status);
  return result;
}

bool VerifyLocatedPackage() {
  // The bytes go to /dev/null: a descriptor keeps the write path the same as
  // a real run's, and a non-solid entry is only decoded when it is written.
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) return false;
  ExtractionHooks hooks;
  hooks.place = [sink](const char*, uint32_t attributes, uint32_t) {
    Placement placed;
    if (!(attributes & kAttributeDirectory)) placed.fd = ::dup(sink);
    return placed;
  };
  const char* userPath = VariableValue("%USERPATH%");
  Extractor extractor(LocatedArchive(), std::move(hooks), userPath ? userPath : "");
  const ExtractionResult result = extractor.Extract(nullptr);
  ::close(sink);
  return result.status == ExtractionStatus::Ok && !result.failureReported && result.archiveFound &&
         result.facts.volume == 0 && result.walkEnd == HeaderEnd::CleanEnd &&
         result.entries == FilesTotal;
}

