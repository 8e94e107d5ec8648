// The install script behind the header marker.
//
// Fields end with "-", the last with "~"; there is no escaping, so the walk is
// a plain byte scan. The tables behind the script have fixed sizes (a base
// directory of three characters, twenty packages) and later steps walk every
// field up to 13, so a script that cannot fill them is refused as incomplete
// rather than trusted.
#include "payload/install_script.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "payload/payload.h"
#include "shared/messages.h"

InstallScriptFields InstallScript;
Package Packages[kMaxPackages];

namespace {
constexpr size_t kHeaderMarkerLength = 13;

// Leading blanks, optional sign, digits up to the first non-digit; no digits
// give 0. Values beyond 32 bits are held at the nearest limit.
int32_t LeadingInteger(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// A field is a C text: an embedded NUL ends it.
std::string FieldText(const char* start, size_t length) {
  return std::string(start, strnlen(start, length));
}

void StoreField(int index, const char* start, size_t length) {
  InstallScriptFields& s = InstallScript;
  std::string* texts[] = {&s.ProductName,     &s.ProductVersion,    &s.WindowTitle,
                          &s.BaseDirectoryField, &s.FolderList,     &s.ProgramList,
                          &s.ShadowList,      &s.ObjectList,        &s.SetVariableList,
                          &s.PathListAdditions, &s.ConfigLineList};
  const size_t textLength = strnlen(start, length);
  if (index <= 10) {
    *texts[index] = FieldText(start, length);
  } else if (index == 11) {
    s.PictureWidth = LeadingInteger(start, textLength);
  } else if (index == 12) {
    s.PictureHeight = LeadingInteger(start, textLength);
  } else if (index == 13) {
    s.PackageCount = LeadingInteger(start, textLength);
  } else if (index - 14 < kMaxPackages) {
    Packages[index - 14].name = FieldText(start, length);
  }
}

// What the fixed tables can hold.
bool FitsTheModel() {
  const InstallScriptFields& s = InstallScript;
  return s.FieldCount >= 14 && s.FieldCount <= 14 + kMaxPackages &&
         s.BaseDirectoryField.size() <= kMaxBaseDirectoryLength && s.PackageCount >= 0 &&
         s.PackageCount <= kMaxPackages;
}
}  // namespace

void ResetInstallScript() {
  InstallScript = InstallScriptFields{};
  for (Package& p : Packages) p = Package{};
}

int ParseInstallScript(const char* bytes, size_t length) {
  ResetInstallScript();
  size_t fieldStart = 0;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] != '-' && bytes[i] != '~') continue;
    const int index = InstallScript.FieldCount++;
    StoreField(index, bytes + fieldStart, i - fieldStart);
    if (bytes[i] == '~') return FitsTheModel() ? 1 : 0;
    // Nothing beyond the last package name can be stored; stop counting
    // before the counter could run away on a hostile script.
    if (InstallScript.FieldCount > 14 + kMaxPackages) return 0;
    fieldStart = i + 1;
  }
  return 0;
}

int LoadInstallScript() {
  std::unique_ptr<char[]> marker(DecodeMarkerPrefix(kEncodedHeaderPrefix));
  const int32_t offset = FindMarker(marker.get());
  if (offset < 0) {
    ShowMessage("Could not find Zevareduzozed header in executable.");
    std::exit(2);
  }
  std::unique_ptr<char[]> buffer(new char[kScriptBufferSize]);
  size_t got = 0;
  if (std::fseek(PayloadStream, static_cast<long>(offset) + kHeaderMarkerLength, SEEK_SET) == 0)
    got = std::fread(buffer.get(), 1, kScriptBufferSize, PayloadStream);
  return ParseInstallScript(buffer.get(), got);
}

const char* InstallScriptCaption() {
  return InstallScript.FieldCount > 2 ? InstallScript.WindowTitle.c_str() : nullptr;
}
