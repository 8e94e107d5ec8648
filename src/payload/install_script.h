// The install script: product description carried in the payload.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kMaxPackages = 20;
constexpr int kScriptBufferSize = 32384;
constexpr size_t kMaxBaseDirectoryLength = 3;

struct Package {
  std::string name;
  int PackageSelected = 0;
};

// One member per field; text members of fields the script does not reach
// stay empty and are flagged absent by FieldCount (the number of fields
// stored, whether or not a "~" followed).
struct InstallScriptFields {
  std::string ProductName;       // 0
  std::string ProductVersion;    // 1
  std::string WindowTitle;       // 2
  std::string BaseDirectoryField;// 3
  std::string FolderList;        // 4: title, icon, location, id, setup
  std::string ProgramList;       // 5: title, program, icon, location, id, setup
  std::string ShadowList;        // 6: title, target, location, id
  std::string ObjectList;        // 7: title, class, location, id, setup
  std::string SetVariableList;   // 8: name, value, mode digit
  std::string PathListAdditions; // 9: keyword, value
  std::string ConfigLineList;    // 10: whole line
  int32_t PictureWidth = 0;      // 11
  int32_t PictureHeight = 0;     // 12
  int32_t PackageCount = 0;      // 13
  int FieldCount = 0;            // fields stored
};

extern InstallScriptFields InstallScript;
extern Package Packages[kMaxPackages];

// 1 when the script was read up to its "~", 0 otherwise. A missing header
// marker ends the process with exit code 2. A script that the fixed tables
// cannot hold is incomplete too (0): "~" before field 13, a base directory
// longer than 3 characters, PackageCount outside 0..20, more than 20 names.
int LoadInstallScript();

// Parses script text (the bytes behind the header marker). Same result as
// LoadInstallScript; used by it and by the packager's checks.
int ParseInstallScript(const char* bytes, size_t length);

void ResetInstallScript();
// The message boxes' caption: the window title once the script has reached
// that field, nullptr before.
const char* InstallScriptCaption();
