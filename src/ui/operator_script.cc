// Reading operator scripts. Every line is checked when the script is read,
// so a typo stops the run before the first dialog instead of in the middle
// of an installation.
#include "ui/operator_script.h"

#include <cctype>
#include <cstdlib>

#include "os2/window.h"

namespace {
// Narrows the view in place without copying; an all-blank input gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Takes the next blank-separated word off the front of s.
std::string_view Word(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
  std::string_view word = s.substr(0, end);
  s = Trim(s.substr(end));
  return word;
}

// Accepts only decimal digits, at most ten of them, and fails as soon as the running value passes
// max, so it never wraps: with max 0xFFFF, "65535" passes and "65536" fails on its last digit.
// Empty or signed text fails, and *out is left untouched on failure.
bool Number(std::string_view s, ULONG max, ULONG* out) {
  if (s.empty() || s.size() > 10) return false;
  ULONG value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<ULONG>(c - '0');
    if (value > max) return false;
  }
  *out = value;
  return true;
}

// A "quoted" text: \" is a quote, \\ a backslash; other backslashes stay,
// so OS/2 paths need no doubling. Unquoted texts are taken as they stand.
bool Unquote(std::string_view s, std::string* out) {
  // Text that is not wrapped in a pair of quotes is taken verbatim, unless it opens with a quote
  // that never closes, such as a lone quote character.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
    if (!s.empty() && s.front() == '"') return false;
    *out = std::string(s);
    return true;
  }
  out->clear();
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    // The check i + 2 < size keeps the closing quote from being taken as escaped: `"C:\"` gives
    // `C:\`, while `"a\"b"` gives `a"b`. A bare quote inside refuses the whole text.
    if (s[i] == '\\' && i + 2 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      out->push_back(s[++i]);
    } else if (s[i] == '"') {
      return false;
    } else {
      out->push_back(s[i]);
    }
  }
  return true;
}

// Splits at ';' outside quotes.
std::vector<std::string_view> Steps(std::string_view s) {
  // A backslash inside quotes skips the next character, so an escaped quote does not end the
  // quoted part. An empty input or a trailing ';' yields an empty last piece, which ParseStep then
  // refuses as "empty action".
  std::vector<std::string_view> out;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && quoted && i + 1 < s.size()) {
      ++i;
    } else if (s[i] == '"') {
      quoted = !quoted;
    } else if (s[i] == ';' && !quoted) {
      out.push_back(Trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(Trim(s.substr(start)));
  return out;
}

// The verb is matched without regard to case. close and wait must stand alone. Every other verb
// needs an id from 0 to 65535, followed by what that verb allows.
bool ParseStep(std::string_view text, OperatorStep* step, std::string* why) {
  std::string_view rest = text;
  std::string verb = Lower(Word(rest));
  struct Verb {
    const char* name;
    OperatorAction action;
    bool takesId;
  };
  static constexpr Verb kVerbs[] = {
      {"click", OperatorAction::Click, true},   {"check", OperatorAction::Check, true},
      {"uncheck", OperatorAction::Uncheck, true}, {"text", OperatorAction::Text, true},
      {"select", OperatorAction::Select, true}, {"open", OperatorAction::Open, true},
      {"close", OperatorAction::Close, false},  {"wait", OperatorAction::Wait, false},
  };
  const Verb* found = nullptr;
  // The names are distinct, so at most one entry matches.
  for (const Verb& v : kVerbs)
    if (verb == v.name) found = &v;
  if (!found) {
    *why = verb.empty() ? "empty action" : "unknown action \"" + verb + "\"";
    return false;
  }
  step->action = found->action;
  if (!found->takesId) {
    if (!rest.empty()) {
      *why = verb + " takes nothing after it";
      return false;
    }
    return true;
  }
  std::string_view id = Word(rest);
  if (!Number(id, 0xFFFF, &step->id)) {
    *why = "bad id \"" + std::string(id) + "\" in " + verb;
    return false;
  }
  switch (step->action) {
    case OperatorAction::Text:
      // An empty remainder is accepted, so "text 367" types an empty text.
      if (!Unquote(rest, &step->argument)) {
        *why = "unbalanced quotes in text";
        return false;
      }
      return true;
    case OperatorAction::Open:
      // The name must be non-empty both before and after unquoting, so `open 5 ""` is refused.
      if (rest.empty() || !Unquote(rest, &step->argument) || step->argument.empty()) {
        *why = "open needs a record name";
        return false;
      }
      return true;
    case OperatorAction::Select: {
      ULONG index;
      std::string_view word = Word(rest);
      // The index must be 0 to 32767, with nothing after it.
      if (!Number(word, 0x7FFF, &index) || !rest.empty()) {
        *why = "select needs an index, not \"" + std::string(word) + "\"";
        return false;
      }
      step->index = static_cast<LONG>(index);
      return true;
    }
    default:
      if (!rest.empty()) {
        *why = verb + " takes only an id";
        return false;
      }
      return true;
  }
}

bool ParseRule(std::string_view line, OperatorRule* rule, std::string* why) {
  std::string_view rest = line;
  std::string kind = Lower(Word(rest));
  if (kind == "dialog") {
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
      *why = "missing ':' after the dialog id";
      return false;
    }
    std::string_view id = Trim(rest.substr(0, colon));
    if (!Number(id, 0xFFFF, &rule->dialogId)) {
      *why = "bad dialog id \"" + std::string(id) + "\"";
      return false;
    }
    std::vector<std::string_view> steps = Steps(rest.substr(colon + 1));
    for (size_t i = 0; i < steps.size(); ++i) {
      OperatorStep step;
      if (!ParseStep(steps[i], &step, why)) return false;
      // "click 5; wait" is accepted, but "wait; click 5" is refused.
      if (step.action == OperatorAction::Wait && i + 1 != steps.size()) {
        *why = "wait must be the last action";
        return false;
      }
      rule->steps.push_back(step);
    }
    return true;
  }
  if (kind == "message") {
    // A message rule splits at the last ':', so the pattern itself may hold colons: `message
    // "Drive C: full*": ok` gives the pattern `Drive C: full*` and the answer ok.
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
      *why = "missing ':' after the message pattern";
      return false;
    }
    std::string_view glob = Trim(rest.substr(0, colon));
    std::string answer = Lower(Trim(rest.substr(colon + 1)));
    if (glob.empty() || !Unquote(glob, &rule->glob)) {
      *why = "bad message pattern";
      return false;
    }
    rule->isMessage = true;
    if (answer == "ok") rule->answer = MBID_OK;
    else if (answer == "yes") rule->answer = MBID_YES;
    else if (answer == "no") rule->answer = MBID_NO;
    else if (answer == "cancel") rule->answer = MBID_CANCEL;
    else {
      *why = "unknown answer \"" + answer + "\" (ok, yes, no or cancel)";
      return false;
    }
    return true;
  }
  *why = kind.empty() ? "malformed line" : "unknown rule \"" + kind + "\" (dialog or message)";
  return false;
}
}  // namespace

// Rules are cleared first, so after a failure the script holds only the rules before the bad line.
// Every physical line is counted, blank and '#' lines too, so the reported number matches the
// file. Trim also removes a trailing '\r', so CRLF scripts read the same.
bool ParseOperatorScript(std::string_view text, OperatorScript* script, std::string* error) {
  script->rules.clear();
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is still read, and the loop then ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    OperatorRule rule;
    rule.line = number;
    std::string why;
    if (!ParseRule(line, &rule, &why)) {
      *error = std::to_string(number) + ": " + why;
      return false;
    }
    script->rules.push_back(std::move(rule));
  }
  return true;
}

// Case-sensitive. An empty glob matches only empty text. A trace of "a*c" against "abc": 'a'
// matches, then '*' is noted at t=1. 'c' fails against 'b', so the star takes one more character
// and 'c' matches at t=2, giving true.
bool GlobMatch(std::string_view glob, std::string_view text) {
  // Iterative match with one backtrack point: linear enough for any input.
  size_t g = 0, t = 0, starG = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (g < glob.size() && (glob[g] == '?' || glob[g] == text[t])) {
      ++g, ++t;
    } else if (g < glob.size() && glob[g] == '*') {
      starG = g++;
      starT = t;
    } else if (starG != std::string_view::npos) {
      g = starG + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

std::string DescribeStep(const OperatorStep& step) {
  static const char* const kNames[] = {"click", "check", "uncheck", "text",
                                       "select", "open", "close", "wait"};
  // kNames is indexed by the enum's value, so its order must follow OperatorAction.
  std::string out = kNames[static_cast<int>(step.action)];
  if (step.action == OperatorAction::Close || step.action == OperatorAction::Wait) return out;
  out += " " + std::to_string(step.id);
  if (step.action == OperatorAction::Select) out += " " + std::to_string(step.index);
  // The argument is appended as it stands, without quotes.
  if (step.action == OperatorAction::Text || step.action == OperatorAction::Open)
    out += " " + step.argument;
  return out;
}
