// CONFIG.SYS editor: any file bytes and any script fields. Load, edit, save
// must not crash, and the saved text must load back to the same lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/config_sys.h"
#include "engine/install_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // File bytes, then up to three fields, separated by 0xFF.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (parts.size() < 3) {
    size_t cut = input.find('\xFF', start);
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(start, cut - start));
    start = cut + 1;
  }
  parts.push_back(input.substr(start));
  while (parts.size() < 4) parts.emplace_back();

  static std::FILE* sink = std::fopen("/dev/null", "wb");
  InstallLogStream = sink;
  ConfigFileName = "C:\\CONFIG.SYS";

  ParseConfigLines(parts[0]);
  std::vector<std::string> loaded = ConfigLines;
  ParseConfigLines(ConfigText());
  if (ConfigLines != loaded) std::abort();  // the rewrite changed a line

  // Fields are C texts in the program: cut at a NUL like the script does.
  auto field = [](std::string_view f) { return std::string(f.substr(0, f.find('\0'))); };
  ApplyConfigChanges(field(parts[1]), field(parts[2]), field(parts[3]));
  LogConfigRecords();
  std::vector<std::string> edited = ConfigLines;
  ParseConfigLines(ConfigText());
  if (ConfigLines != edited) std::abort();
  ResetConfigEditor();
  InstallLogStream = nullptr;
  return 0;
}
