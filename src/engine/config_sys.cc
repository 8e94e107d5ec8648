// CONFIG.SYS decides whether the machine boots, so the editor never leaves it
// missing, half-written or with a line it did not mean to change altered:
// lines are kept as byte strings of any length and the table simply grows,
// and the new file is written beside the old one (under a name no other
// installer uses) and renamed over it only when it is complete and on disk.
// A rewrite that fails is reported, and its changes are not logged.
#include "engine/config_sys.h"

#include <unistd.h>

#include <cstdio>

#include "engine/install_log.h"
#include "engine/step_failure.h"
#include "os2/files.h"
#include "os2/replace_file.h"
#include "payload/install_script.h"
#include "payload/variables.h"
#include "shared/fixed_paths.h"

std::vector<std::string> ConfigLines;
std::string ConfigFileName;
std::vector<std::string> PendingConfigRecords;
bool ConfigBackupSaved = true;

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// A line break inside a script item would slip extra lines into CONFIG.SYS
// behind the one record the log keeps of it: an item ends at its first CR or LF.
std::string OneLine(std::string text) {
  size_t brk = text.find_first_of("\r\n");
  if (brk != std::string::npos) text.resize(brk);
  return text;
}

std::string Expand(std::string_view text) {
  std::string plain = OneLine(std::string(text));
  char* expanded = ExpandVariables(plain.c_str());
  if (!expanded) return plain;
  std::string out(expanded);
  delete[] expanded;
  return OneLine(out);
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> items;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      items.push_back(text.substr(start));
      return items;
    }
    items.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// Records wait for the file to be saved: a change that never reached the
// disk must not stand in the log as made.
void LogRemoved(const std::string& line) {
  PendingConfigRecords.push_back("<CFRemLine>," + ConfigFileName + "," + line);
}
void LogAdded(const std::string& line) {
  PendingConfigRecords.push_back("<CFAddLine>," + ConfigFileName + "," + line);
}

// Collects `count` characters of `line` from `start`, leaving out blanks.
// Returns the collected text; *end receives the position behind the last
// character consumed.
std::string CollectWithoutBlanks(std::string_view line, size_t start, size_t count,
                                 size_t* end) {
  std::string collected;
  size_t i = start;
  while (collected.size() < count && i < line.size()) {
    if (line[i] != ' ') collected += line[i];
    ++i;
  }
  if (end) *end = i;
  return collected;
}

}  // namespace

void ParseConfigLines(std::string_view bytes) {
  ConfigLines.clear();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t feed = bytes.find('\n', start);
    size_t end = feed == std::string_view::npos ? bytes.size() : feed;
    size_t cut = end;
    if (cut > start && bytes[cut - 1] == '\r') --cut;
    ConfigLines.emplace_back(bytes.substr(start, cut - start));
    start = end + 1;
  }
}

std::string ConfigText() {
  std::string text;
  size_t total = 0;
  for (const std::string& line : ConfigLines) total += line.size() + 2;
  text.reserve(total);
  for (const std::string& line : ConfigLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

int LoadConfigLines(const char* fileName) {
  ConfigLines.clear();
  std::FILE* f = Os2Fopen(fileName, "rbe");
  if (!f) {
    ConfigFileName.clear();
    return 1;
  }
  std::string bytes;
  std::vector<char> chunk(65536);
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) bytes.append(chunk.data(), n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {  // half a CONFIG.SYS must never be written back
    ConfigFileName.clear();
    return 1;
  }
  ConfigFileName = fileName;
  ParseConfigLines(bytes);
  return 0;
}

void RemoveMatchingLines(std::string_view line) {
  size_t kept = 0;
  for (size_t i = 0; i < ConfigLines.size(); ++i) {
    if (EqualIgnoringCase(ConfigLines[i], line)) {
      LogRemoved(ConfigLines[i]);
      continue;
    }
    if (kept != i) ConfigLines[kept] = std::move(ConfigLines[i]);
    ++kept;
  }
  ConfigLines.resize(kept);
}

void SetVariableLine(std::string_view name, std::string_view value, int mode) {
  std::string expanded = Expand(value);
  std::string key = OneLine(std::string(name)) + "=";
  std::string wanted = "SET " + key + expanded;
  for (std::string& line : ConfigLines) {
    if (line.size() < key.size()) continue;
    size_t set = Upper(line).find("SET ");
    if (set == std::string::npos) continue;
    if (!EqualIgnoringCase(CollectWithoutBlanks(line, set + 4, key.size(), nullptr), key))
      continue;
    if (mode == 1) {
      LogRemoved(line);
      line = wanted;
      LogAdded(line);
    }
    return;
  }
  ConfigLines.push_back(wanted);
  LogAdded(wanted);
}

void AppendToPathList(std::string_view name, std::string_view value) {
  std::string expanded = Expand(value);
  std::string key = OneLine(std::string(name)) + "=";
  for (std::string& line : ConfigLines) {
    if (line.size() < key.size()) continue;
    size_t consumed = 0;
    if (!EqualIgnoringCase(CollectWithoutBlanks(line, 0, key.size(), &consumed), key)) continue;
    if (Upper(std::string_view(line).substr(consumed)).find(Upper(expanded)) != std::string::npos)
      return;
    LogRemoved(line);
    if (line.empty() || line.back() != ';') line += ';';
    line += expanded;
    line += ';';
    LogAdded(line);
    return;
  }
  std::string added = key + expanded + ";";
  ConfigLines.push_back(added);
  LogAdded(added);
}

void ApplyConfigChanges(std::string_view lineList, std::string_view setList,
                        std::string_view pathList) {
  if (!lineList.empty()) {
    std::vector<std::string_view> items = SplitAtCommas(lineList);
    for (size_t i = 0; i < items.size(); ++i) {
      if (i + 1 == items.size() && items[i].empty()) break;  // text ending in a comma
      std::string line = Expand(items[i]);
      RemoveMatchingLines(line);
      ConfigLines.push_back(line);
      LogAdded(line);
    }
  }
  if (!setList.empty()) {
    std::vector<std::string_view> items = SplitAtCommas(setList);
    for (size_t i = 0; i + 1 < items.size(); i += 3) {
      int mode = 0;  // a record without its mode item keeps an existing line
      if (i + 2 < items.size()) mode = items[i + 2].empty() ? -'0' : items[i + 2][0] - '0';
      SetVariableLine(items[i], items[i + 1], mode);
    }
  }
  if (!pathList.empty()) {
    std::vector<std::string_view> items = SplitAtCommas(pathList);
    for (size_t i = 0; i + 1 < items.size(); i += 2) AppendToPathList(items[i], items[i + 1]);
  }
}

int SaveConfigLines(const char* fileName, std::string* why) {
  std::string text = ConfigText();
  ConfigLines.clear();
  return ReplaceFileWhole(fileName, text, why) ? 0 : 1;
}

void LogConfigRecords() {
  for (const std::string& record : PendingConfigRecords) LogRecord("%s\r\n", record.c_str());
  PendingConfigRecords.clear();
}

void EditConfigSys() {
  PendingConfigRecords.clear();
  if (!ConfigBackupSaved) {
    ReportStepFailure(
        "CONFIG.SYS could not be saved as %s, so it has not been changed.  The product's "
        "CONFIG.SYS changes were not made.",
        ConfigBackupPath);
    return;
  }
  if (LoadConfigLines(ConfigSysPath) != 0) return;
  ApplyConfigChanges(InstallScript.ConfigLineList, InstallScript.SetVariableList,
                     InstallScript.PathListAdditions);
  std::string why;
  if (SaveConfigLines(ConfigSysPath, &why) != 0) {
    PendingConfigRecords.clear();
    ReportStepFailure(
        "%s could not be written (%s).  It has been left as it was; the product's CONFIG.SYS "
        "changes were not made.",
        ConfigSysPath, why.c_str());
    return;
  }
  LogConfigRecords();
}

void ResetConfigEditor() {
  ConfigLines.clear();
  ConfigFileName.clear();
  PendingConfigRecords.clear();
  ConfigBackupSaved = true;
}
