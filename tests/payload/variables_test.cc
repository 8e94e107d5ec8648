/*
 * Tests the %NAME% variable table and the literal ReplaceAll helper. It checks expansion with
 * default and set values, how table order decides nested names, the substring replacement rules,
 * the cut at 4095 characters, and what the setters refuse or shorten. Each test resets the table
 * before and after, so values set in one test never reach another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "payload/variables.h"

namespace {
// ExpandVariables hands back a heap char array that the unique_ptr<char[]> frees with delete[].
// The std::string built on return copies the text before that happens.
std::string Expand(const std::string& text) {
  std::unique_ptr<char[]> out(ExpandVariables(text.c_str()));
  return out.get();
}

// Same ownership as Expand: the ReplaceAll result is copied into the string, then freed.
std::string Replace(const std::string& text, const char* name, const std::string& value) {
  std::unique_ptr<char[]> out(ReplaceAll(text.c_str(), name, value.c_str()));
  return out.get();
}

class Variables : public ::testing::Test {
 protected:
  void SetUp() override { ResetVariables(); }
  void TearDown() override { ResetVariables(); }
};

TEST_F(Variables, ExpansionTable) {
  ASSERT_TRUE(SetVariable("%BOOTDRIVE%", "D"));
  ASSERT_TRUE(SetVariable("%USERPATH%", "E:\\APPS\\ZOVA"));
  // Unknown names, lowercase names and a % with no closing % stay as plain text. In "%%PRI%%" the
  // outer percent signs are left and the inner %PRI% becomes SVGA. %ANYSTRING% and an unset
  // %WEB_VER% expand to nothing.
  struct Case { const char* text; const char* expected; } cases[] = {
      {"%BOOTDRIVE%:\\", "D:\\"},
      {"%USERPATH%\\disk", "E:\\APPS\\ZOVA\\disk"},
      {"Welcome to %PRODUCT% %WEB_VER%", "Welcome to Kelvaro ZOVA Graphics "},
      {"%WINPATH%", "C:\\OS2\\MDOS\\WINOS2"},
      {"%PRI%%VERSION%", "SVGA7.1.0"},            // adjacent
      {"at the end %PRI%", "at the end SVGA"},
      {"cut %PRODUCT", "cut %PRODUCT"},           // name runs past the end
      {"%PRODUCT", "%PRODUCT"},
      {"%UNKNOWN% %product% 100%", "%UNKNOWN% %product% 100%"},
      {"%%PRI%%", "%SVGA%"},
      {"%ANYSTRING%x%ANYSTRING%", "x"},
      {"", ""},
      {"%INSTALLPATH%", "C:\\"},
  };
  // The input text is streamed after the check, so a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

TEST_F(Variables, TableOrderDecidesNestedNames) {
  // A value naming a later entry is expanded, one naming an earlier one is not.
  ASSERT_TRUE(SetVariable("%USERPATH%", "X:\\%VERSION%\\%PRODUCT%"));
  // Traced: %USERPATH% gives "X:\%VERSION%\%PRODUCT%". Then %VERSION% becomes 7.1.0, while
  // %PRODUCT% stays as text.
  EXPECT_EQ(Expand("%USERPATH%"), "X:\\7.1.0\\%PRODUCT%");
}

TEST_F(Variables, ReplaceAllRules) {
  // In "aaa", the first match "aa" at offset 0 is consumed and the lone trailing "a" is kept,
  // which gives "ba".
  struct Case { const char* text; const char* name; const char* value; const char* expected; } cases[] = {
      {"USERDIR\\disk\\setup.cmd", "USERDIR", "D:\\TOOLS", "D:\\TOOLS\\disk\\setup.cmd"},
      {"aaa", "aa", "b", "ba"},                // no overlap
      {"abab", "ab", "ab", "abab"},            // replaced text is not searched again
      {"userdir", "USERDIR", "X", "userdir"},  // case-sensitive
      {"", "x", "y", ""},
      {"text", "", "y", "text"},               // an empty name replaces nothing
  };
  for (const Case& c : cases) EXPECT_EQ(Replace(c.text, c.name, c.value), c.expected) << c.text;
}

TEST_F(Variables, ResultsAreCutAt4095Characters) {
  const std::string value(399, 'v');
  ASSERT_TRUE(SetVariable("%USERPATH%", value.c_str()));
  // 4094 x plus "SVGA" is 4098 characters, cut to 4095. 4090 plus 4 is 4094, which fits. 40 copies
  // of a 399-character value is 15960, cut to 4095. Text with no variables is cut the same way.
  struct Case { std::string text; size_t length; } cases[] = {
      {std::string(4094, 'x') + "%PRI%", 4095},
      {std::string(4090, 'x') + "%PRI%", 4094},
      {[] { std::string s; for (int i = 0; i < 40; ++i) s += "%USERPATH%"; return s; }(), 4095},
      {std::string(5000, 'x'), 4095},
      {std::string(4095, 'x'), 4095},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text).size(), c.length);
  // 4000 'a' plus the 399-character value is 4399. Only the first 95 characters of the value
  // survive the cut at 4095.
  EXPECT_EQ(Replace(std::string(4000, 'a') + "N", "N", value).size(), 4095u);
  EXPECT_EQ(Replace(std::string(4000, 'a') + "N", "N", value).substr(4000), value.substr(0, 95));
}

// Constants such as %PRODUCT% and unknown names are refused. Known names are accepted but
// shortened: %INSTALLPATH% to three characters, %BOOTDRIVE% to one, %WEB_VER% to 255.
// ResetVariables brings back the defaults.
TEST_F(Variables, WritersRespectCapacityAndConstants) {
  EXPECT_FALSE(SetVariable("%PRODUCT%", "other"));
  EXPECT_FALSE(SetVariable("%NOPE%", "x"));
  EXPECT_TRUE(SetVariable("%INSTALLPATH%", "D:\\LONG"));
  EXPECT_STREQ(VariableValue("%INSTALLPATH%"), "D:\\");
  EXPECT_TRUE(SetVariable("%BOOTDRIVE%", "EF"));
  EXPECT_STREQ(VariableValue("%BOOTDRIVE%"), "E");
  EXPECT_TRUE(SetVariable("%WEB_VER%", std::string(300, '9').c_str()));
  EXPECT_EQ(std::string(VariableValue("%WEB_VER%")).size(), 255u);
  EXPECT_EQ(VariableValue("%NOPE%"), nullptr);
  ResetVariables();
  EXPECT_STREQ(VariableValue("%USERPATH%"), "C:\\ZOVA");
  EXPECT_STREQ(VariableValue("%WEB_VER%"), "");
}
}  // namespace
