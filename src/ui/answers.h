// Named answer files: the choices of an unattended installation in words a
// person writes without knowing any dialog or control id.
//
//   [wizard]
//   licence = accept
//   type = custom
//   destination = D:\APPS\ZOVA
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One key of the [wizard] section and the values it takes (empty: a path).
struct AnswerKeyInfo {
  const char* key;
  std::vector<const char*> values;
  const char* meaning;
};
const std::vector<AnswerKeyInfo>& AnswerKeys();

struct Answers {
  std::string file;  // for messages
  std::map<std::string, std::string> values;  // key -> value, both as written (values lower case)
  std::map<std::string, int> lines;           // key -> line number

  // The value, or "" when the file does not give the key.
  std::string Get(const std::string& key) const;
};

// Refuses anything it does not know with "FILE:LINE: what" in *error: a
// section other than [wizard], an unknown or repeated key, a value the key
// does not take, a line that is not "key = value", a control byte.
bool ParseAnswers(std::string_view text, const std::string& file, Answers* answers,
                  std::string* error);
// Reads and parses a file; a file that cannot be read is refused as "FILE: why".
bool LoadAnswers(const std::string& path, Answers* answers, std::string* error);
// The file a person would write for these answers, keys in the wizard's order.
std::string FormatAnswers(const Answers& answers, const std::string& heading);
