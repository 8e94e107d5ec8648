// Where the product was installed before, from the installation log: the
// folder of the last "vxoption.exe" a record names. Only whole lines count,
// and only a record whose text behind the first comma is a full path: the
// desktop object records name the same program inside a longer list, which
// would give no folder at all.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "os2/files.h"
#include "payload/variables.h"
#include "shared/fixed_paths.h"
#include "wizard/directory_chooser.h"

namespace {

constexpr size_t kMaxLogLine = 8195;

// The folder a kept line names, or empty.
std::string FolderOf(const std::string& line) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return {};
  const std::string path = line.substr(comma + 1);
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      path[2] != '\\')
    return {};
  return path.substr(0, path.rfind('\\'));
}

}  // namespace

const char* PreviousInstallDirectory() {
  static char result[kBrowsePathSize];
  std::strcpy(result, "C:\\ZOVA");
  const char* boot = VariableValue("%BOOTDRIVE%");
  if (boot && *boot) result[0] = *boot;

  std::FILE* log = Os2Fopen(InstallLogPath, "rb");
  if (!log) return result;
  std::string kept, line;
  bool tooLong = false;
  for (int c; (c = std::fgetc(log)) != EOF;) {
    if (c != '\n') {
      if (line.size() < kMaxLogLine) line.push_back(static_cast<char>(c));
      else tooLong = true;
      continue;
    }
    if (!tooLong && !line.empty() && line[0] == '<' &&
        line.find("vxoption.exe") != std::string::npos && line.find('\0') == std::string::npos &&
        !FolderOf(line).empty())
      kept = line;
    line.clear();
    tooLong = false;
  }
  std::fclose(log);

  const std::string folder = FolderOf(kept);
  if (!folder.empty() && folder.size() < kBrowsePathSize) std::strcpy(result, folder.c_str());
  return result;
}
