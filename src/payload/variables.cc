// Text variables and their expansion.
//
// Every result is cut at 4095 characters: the callers hand these texts to
// fixed areas (messages, CONFIG.SYS lines, paths) sized for that limit, and a
// longer text has no meaning for any of them. The cut happens while the
// result is built, so nothing is ever written past a fixed area.
#include "payload/variables.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {
char InstallPathValue[4] = "C:\\";
char BootDriveValue[2] = "C";
char UserPathValue[400] = "C:\\ZOVA";
char WebVerValue[256];
char WebDateValue[256];
char WebLocation1Value[256];
char WebLocation2Value[256];
char WebLocation3Value[256];
char WebLocation4Value[256];

char ProductText[] = "Kelvaro ZOVA Graphics";
char EmptyText[] = "";
char WinPathText[] = "C:\\OS2\\MDOS\\WINOS2";
char WinJPathText[] = "C:\\OS2\\MDOS\\WINJOS2";
char WinTPathText[] = "C:\\OS2\\MDOS\\WINTOS2";
char WinHPathText[] = "C:\\OS2\\MDOS\\WINHOS2";
char VersionText[] = "7.1.0";
char PriText[] = "SVGA";

char* Copy(const std::string& text) {
  char* out = new char[text.size() + 1];
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

void Put(char* buffer, size_t capacity, const char* value) {
  const size_t length = strnlen(value, capacity - 1);
  std::memcpy(buffer, value, length);
  buffer[length] = '\0';
}
}  // namespace

// The order is behaviour: a value holding a later entry's name is expanded.
Variable VariableTable[kVariableCount] = {
    {"%PRODUCT%", ProductText, 0},
    {"%INSTALLPATH%", InstallPathValue, sizeof InstallPathValue},
    {"%BOOTDRIVE%", BootDriveValue, sizeof BootDriveValue},
    {"%ANYSTRING%", EmptyText, 0},
    {"%WINPATH%", WinPathText, 0},
    {"%WINJPATH%", WinJPathText, 0},
    {"%WINTPATH%", WinTPathText, 0},
    {"%WINHPATH%", WinHPathText, 0},
    {"%USERPATH%", UserPathValue, sizeof UserPathValue},
    {"%VERSION%", VersionText, 0},
    {"%WEB_VER%", WebVerValue, sizeof WebVerValue},
    {"%WEB_DATE%", WebDateValue, sizeof WebDateValue},
    {"%WEB_LOCATION1%", WebLocation1Value, sizeof WebLocation1Value},
    {"%WEB_LOCATION2%", WebLocation2Value, sizeof WebLocation2Value},
    {"%WEB_LOCATION3%", WebLocation3Value, sizeof WebLocation3Value},
    {"%WEB_LOCATION4%", WebLocation4Value, sizeof WebLocation4Value},
    {"%PRI%", PriText, 0},
};

char* ReplaceAll(const char* text, const char* name, const char* value) {
  std::string result;
  const size_t n = std::strlen(name);
  const size_t valueLength = std::strlen(value);
  // An empty name would match everywhere without advancing.
  if (n == 0) return Copy(std::string(text, strnlen(text, kMaxExpandedLength)));
  for (size_t i = 0; text[i] != '\0' && result.size() < kMaxExpandedLength;) {
    if (std::strncmp(text + i, name, n) == 0) {
      result.append(value, valueLength);
      i += n;
    } else {
      result.push_back(text[i]);
      ++i;
    }
  }
  if (result.size() > kMaxExpandedLength) result.resize(kMaxExpandedLength);
  return Copy(result);
}

char* ExpandVariables(const char* text) {
  char* current = Copy(std::string(text, strnlen(text, kMaxExpandedLength)));
  for (const Variable& v : VariableTable) {
    char* next = ReplaceAll(current, v.name, v.value);
    delete[] current;
    current = next;
  }
  return current;
}

bool SetVariable(const char* name, const char* value) {
  for (Variable& v : VariableTable) {
    if (std::strcmp(v.name, name) != 0) continue;
    if (v.capacity == 0) return false;
    Put(v.value, v.capacity, value);
    return true;
  }
  return false;
}

const char* VariableValue(const char* name) {
  for (const Variable& v : VariableTable)
    if (std::strcmp(v.name, name) == 0) return v.value;
  return nullptr;
}

void ResetVariables() {
  Put(InstallPathValue, sizeof InstallPathValue, "C:\\");
  Put(BootDriveValue, sizeof BootDriveValue, "C");
  Put(UserPathValue, sizeof UserPathValue, "C:\\ZOVA");
  for (char* web : {WebVerValue, WebDateValue, WebLocation1Value, WebLocation2Value,
                    WebLocation3Value, WebLocation4Value})
    web[0] = '\0';
}

