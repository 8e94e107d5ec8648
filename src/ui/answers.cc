// The answer file reader. Every refusal names the file and the line, so an
// administrator finds the typo before a single page is shown; nothing is
// guessed (an unknown key is more likely a misspelt known one than a wish
// to be ignored).
#include "ui/answers.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Only spaces and tabs are trimmed: "  type\t" gives "type"; other control bytes have already been
// refused by the caller.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Lowers ASCII letters only, so bytes above 0x7F stay as they are whatever the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Returns a pointer into the static key table, valid for the whole run; null for an unknown key.
const AnswerKeyInfo* FindKey(const std::string& key) {
  for (const AnswerKeyInfo& k : AnswerKeys())
    if (key == k.key) return &k;
  return nullptr;
}

// Joins the values for a message: {"yes","no"} gives "yes or no", {"skip","check","x"} gives
// "skip, check or x".
std::string Choices(const AnswerKeyInfo& k) {
  std::string s;
  for (size_t i = 0; i < k.values.size(); ++i) {
    if (i) s += i + 1 == k.values.size() ? " or " : ", ";
    s += k.values[i];
  }
  return s;
}

// A destination as the page's entry field takes it: a drive letter, a colon
// and at most 399 characters in all.
const char* BadDestination(const std::string& v) {
  // The cast keeps a byte above 0x7F from reaching isalpha as a negative value; "D:" alone already
  // passes this test.
  if (v.size() < 2 || v[1] != ':' || !std::isalpha(static_cast<unsigned char>(v[0])))
    return "expected a path with a drive letter, like D:\\APPS\\ZOVA";
  if (v.size() > 399) return "longer than the page's 399 characters";
  if (v.find('"') != std::string::npos) return "a path cannot hold a double quote";
  return nullptr;
}

}  // namespace

// The table's order is the order FormatAnswers writes keys; an empty values list marks the one
// free path key, checked by BadDestination instead.
const std::vector<AnswerKeyInfo>& AnswerKeys() {
  static const std::vector<AnswerKeyInfo> keys = {
      {"licence", {"accept", "decline"}, "the licence page: accept it, or leave"},
      {"update-check", {"skip", "check"}, "ask the update server for a newer release"},
      {"new-version", {"skip", "download"}, "when a newer release is offered"},
      {"download-site", {"1", "2", "3", "4"}, "the download site, top to bottom"},
      {"type", {"express", "custom"}, "express installs into the boot drive's ZOVA folder"},
      {"destination", {}, "the folder of a custom installation"},
      {"activate-driver", {"yes", "no"}, "make the product's display driver the active one"},
      {"overwrite-newer", {"ask", "yes", "no", "all", "cancel"},
       "a file on disk is newer than the one installed"},
      {"delete-on-abort", {"yes", "no"}, "after a stopped run: delete the files already copied"},
      {"finish", {"reboot-later", "reboot-now"}, "the last page"},
  };
  return keys;
}

// For parsed answers "" cannot be a stored value (a destination needs at least two characters,
// other keys a listed word), so "" means the key is absent.
std::string Answers::Get(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

bool ParseAnswers(std::string_view text, const std::string& file, Answers* answers,
                  std::string* error) {
  // On a refusal *answers keeps the keys accepted before the failing line.
  answers->file = file;
  answers->values.clear();
  answers->lines.clear();
  // A UTF-8 byte order mark is dropped, and only at the very start.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string section;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    *error = file + ":" + std::to_string(lineNo) + ": " + what;
    return false;
  };
  size_t at = 0;
  while (at < text.size()) {
    ++lineNo;
    // A last line without '\n' ends at the text's end; a final '\n' sets at to the size and ends
    // the loop without an extra empty line.
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    // The CR of a CRLF ending is removed before the control-byte test, which would refuse it
    // otherwise.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    for (char c : raw)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        return fail("a control character in the line");
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // "[wizard" is refused; "[ Wizard ]" is accepted after trimming and lowering.
      if (line.back() != ']') return fail("a section line ends with ]");
      section = Lower(Trim(std::string_view(line).substr(1, line.size() - 2)));
      if (section != "wizard") return fail("unknown section [" + section + "] (the only one is [wizard])");
      continue;
    }
    const size_t eq = line.find('=');
    // Only the first '=' splits, so a value may itself contain '='.
    if (eq == std::string::npos) return fail("expected key = value");
    const std::string key = Lower(Trim(std::string_view(line).substr(0, eq)));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    if (section.empty()) return fail("\"" + key + "\" comes before the [wizard] section");
    const AnswerKeyInfo* info = FindKey(key);
    if (!info) return fail("unknown key \"" + key + "\"");
    if (auto seen = answers->lines.find(key); seen != answers->lines.end())
      return fail(key + " given twice (first on line " + std::to_string(seen->second) + ")");
    // A path keeps its case; listed values are lowered, so "Accept" is stored as "accept".
    if (info->values.empty()) {
      if (const char* why = BadDestination(value)) return fail(key + " = " + value + ": " + why);
    } else {
      value = Lower(value);
      if (std::find_if(info->values.begin(), info->values.end(),
                       [&](const char* v) { return value == v; }) == info->values.end())
        return fail(key + " = " + value + ": expected " + Choices(*info));
    }
    answers->values[key] = value;
    answers->lines[key] = lineNo;
  }
  return true;
}

bool LoadAnswers(const std::string& path, Answers* answers, std::string* error) {
  // Read in binary so line endings reach the parser untouched and are handled there.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  return ParseAnswers(text.str(), path, answers, error);
}

// Only keys in the table are written, in table order, each value as stored.
std::string FormatAnswers(const Answers& answers, const std::string& heading) {
  std::string out;
  if (!heading.empty()) out += "# " + heading + "\n";
  out += "[wizard]\n";
  for (const AnswerKeyInfo& k : AnswerKeys())
    if (auto it = answers.values.find(k.key); it != answers.values.end())
      out += std::string(k.key) + " = " + it->second + "\n";
  return out;
}
