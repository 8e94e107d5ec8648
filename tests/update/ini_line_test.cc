// How a line of the update information file splits into key, value and rest.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "update/update.h"

namespace {

// The three outputs of one ParseIniLine call, compared as a whole through the defaulted equality
// so whole vectors of them can be checked with EXPECT_EQ.
struct Split {
  std::string key, value, rest;
  bool operator==(const Split&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Split in
// failure messages as readable strings instead of raw bytes.
void PrintTo(const Split& s, std::ostream* os) {
  *os << "{key \"" << s.key << "\", value \"" << s.value << "\", rest \"" << s.rest << "\"}";
}

// Every line of `text`, split; also the raw lines as the line buffer holds them.
std::vector<Split> SplitAll(const std::string& text, std::vector<std::string>* lines = nullptr) {
  // ParseIniLine reads from a FILE*, so the text is written to a real temporary stream and
  // rewound, so reading starts at its first byte.
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  std::vector<Split> out;
  // Each case splits long lines after 254 characters, so 256-byte buffers hold the longest piece
  // and its terminator.
  char line[256], key[256], value[256], rest[256];
  // Filled with non-NUL bytes so the checks after the loop pass only if the final, failing call
  // writes an empty key itself.
  std::memset(key, 'K', sizeof key);  // whatever was there before
  // Any nonzero return ends the loop; the empty-file case shows this happens at end of input, with
  // no split produced.
  while (ParseIniLine(file, '#', '=', '"', line, key, value, rest) == 0) {
    out.push_back({key, value, rest});
    if (lines) lines->push_back(line);
  }
  // After the call that ends the loop, all three outputs must be empty strings, whatever the last
  // line held.
  EXPECT_STREQ(key, "");
  EXPECT_STREQ(value, "");
  EXPECT_STREQ(rest, "");
  std::fclose(file);
  return out;
}

struct Case {
  const char* what;
  std::string text;
  std::vector<Split> expected;
};

TEST(ParseIniLine, SplitsByTheReadersRules) {
  // "k=" plus 252 x's is exactly 254 characters, one read's worth: with "tail=1" after it, the
  // tail becomes its own line; with "\n" after it, the newline alone makes an extra empty line.
  const std::string x252(252, 'x');
  const std::vector<Case> cases = {
      {"plain", "version=7.1.0", {{"version", "7.1.0", ""}}},
      {"nothing trimmed", "version = 7.1.0 ", {{"version ", " 7.1.0 ", ""}}},
      {"comment", "#version=7.1.0\n", {{"", "", ""}}},
      {"comment only at the start", " #version=7.1.0", {{" #version", "7.1.0", ""}}},
      {"a run of separators", "date==2024-05-01", {{"date", "2024-05-01", ""}}},
      {"second separator ends the value", "a=b=c=d", {{"a", "b", "c=d"}}},
      {"rest starts after the run", "a=b==c", {{"a", "b", "c"}}},
      {"quotes removed, separator kept inside",
       "location1=\"ftp://ftp.kelvaro.example/a=b.exe\"",
       {{"location1", "ftp://ftp.kelvaro.example/a=b.exe", ""}}},
      {"quoted key", "\"ke=y\"=v", {{"ke=y", "v", ""}}},
      {"quotes in the middle", "a=b\"=c\"d", {{"a", "b=cd", ""}}},
      {"empty quotes", "a=\"\"b", {{"a", "b", ""}}},
      {"open quote to the end", "a=\"x=y", {{"a", "x=y", ""}}},
      {"quotes after the value stay in the rest", "a=b=\"c\"", {{"a", "b", "\"c\""}}},
      {"no separator", "[upd\"ate]", {{"[update]", "", ""}}},
      {"empty value", "a=", {{"a", "", ""}}},
      {"empty key", "=v", {{"", "v", ""}}},
      {"only separators", "===", {{"", "", ""}}},
      {"empty line", "\n", {{"", "", ""}}},
      {"CR LF ends a line", "a=b\r\nc=d\r\n", {{"a", "b", ""}, {"c", "d", ""}}},
      {"a lone CR cuts the line", "a=b\rc=d\n", {{"a", "b", ""}}},
      {"no line end at the end of the file", "a=b\nc=d", {{"a", "b", ""}, {"c", "d", ""}}},
      {"254 characters at a time", "k=" + x252 + "tail=1\n", {{"k", x252, ""}, {"tail", "1", ""}}},
      {"exactly 254 characters leave an empty line", "k=" + x252 + "\nz=1",
       {{"k", x252, ""}, {"", "", ""}, {"z", "1", ""}}},
      {"NUL ends the text", std::string("a=b\0c=d\n", 8), {{"a", "b", ""}}},
      {"empty file", "", {}},
  };
  // SCOPED_TRACE adds the case's description to every failure inside this iteration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplitAll(c.text), c.expected);
  }
}

// The raw line keeps the comment character, quotes and spaces; only the CR LF or LF ending is
// gone.
TEST(ParseIniLine, TheLineBufferHoldsTheLineAsRead) {
  std::vector<std::string> lines;
  SplitAll("#c=\"1\"\r\nversion = \"7\"\n", &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"#c=\"1\"", "version = \"7\""}));
}

// With ';' as comment, ':' as separator and '\'' as quote, "'k:'x:y" gives key "k:" joined with x,
// that is "k:x", and value "y".
TEST(ParseIniLine, OtherCharactersCanBeChosen) {
  std::FILE* file = std::tmpfile();
  std::fputs(";a:b\n'k:'x:y\n", file);
  std::rewind(file);
  char line[256], key[256], value[256], rest[256];
  ASSERT_EQ(ParseIniLine(file, ';', ':', '\'', line, key, value, rest), 0);
  EXPECT_STREQ(key, "");
  ASSERT_EQ(ParseIniLine(file, ';', ':', '\'', line, key, value, rest), 0);
  EXPECT_EQ(Split({key, value, rest}), (Split{"k:x", "y", ""}));
  std::fclose(file);
}

// Removing at index 1 of "abc" shifts "c" left to give "ac"; an index equal to the length moves
// nothing.
TEST(RemoveCharAt, MovesTheFollowingCharactersLeft) {
  struct {
    const char* text;
    size_t index, length;
    const char* expected;
  } cases[] = {
      {"abc", 0, 3, "bc"},
      {"abc", 1, 3, "ac"},
      {"abc", 2, 3, "ab"},
      {"abc", 3, 3, "abc"},  // past the text: nothing moves
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    // A zeroed 8-byte buffer holds every case's text plus its terminator.
    char text[8] = {};
    std::strcpy(text, c.text);
    RemoveCharAt(text, c.index, c.length);
    EXPECT_STREQ(text, c.expected) << c.text << " at " << c.index;
  }
}

}  // namespace
