/*
 * Checks the operator script language. ParseOperatorScript turns text into rules with their line
 * numbers and steps, or fails with "line: message". GlobMatch matches message patterns against
 * whole texts. MakeHeadlessPresenterFromEnvironment reads the script named by QUIVOX_OPERATOR and
 * exits with code 125 when that script is bad or cannot be read.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/headless.h"
#include "ui/operator_script.h"
#include "os2/window.h"

namespace {
TEST(OperatorScript, ReadsTheDocumentedForm) {
  const char* text =
      "# one rule per line; rules for the same dialog are used in order, the last one repeats\n"
      "dialog 331: check 361; click 371\n"
      "dialog 337: text 367 D:\\APPS\\ZOVA; click 371\r\n"
      "\n"
      "dialog 337: select 368 1; open 366 ..; click 370\n"
      "dialog 340: wait\n"
      "dialog 269: click 268\n"
      "message \"Do you wish to delete*\": yes\n"
      "message *: ok\n"
      "dialog 341: uncheck 361; text 367 \"a; \\\"b\\\" C:\\X\"; close\n";
  OperatorScript s;
  std::string error;
  ASSERT_TRUE(ParseOperatorScript(text, &s, &error)) << error;
  ASSERT_EQ(s.rules.size(), 8u);
  EXPECT_EQ(s.rules[0].line, 2);
  EXPECT_EQ(s.rules[0].dialogId, 331u);
  ASSERT_EQ(s.rules[0].steps.size(), 2u);
  EXPECT_EQ(s.rules[0].steps[0].action, OperatorAction::Check);
  EXPECT_EQ(s.rules[0].steps[1].id, 371u);
  EXPECT_EQ(s.rules[1].steps[0].argument, "D:\\APPS\\ZOVA");
  EXPECT_EQ(s.rules[2].line, 5);
  EXPECT_EQ(s.rules[2].steps[0].index, 1);
  EXPECT_EQ(s.rules[2].steps[1].argument, "..");
  EXPECT_EQ(s.rules[3].steps[0].action, OperatorAction::Wait);
  EXPECT_TRUE(s.rules[5].isMessage);
  EXPECT_EQ(s.rules[5].glob, "Do you wish to delete*");
  EXPECT_EQ(s.rules[5].answer, MBID_YES);
  EXPECT_EQ(s.rules[6].answer, MBID_OK);
  // Inside quotes, \" gives a quote and a semicolon does not end the step, while the backslash in
  // C:\X stays as it is.
  EXPECT_EQ(s.rules[7].steps[1].argument, "a; \"b\" C:\\X");
  EXPECT_EQ(s.rules[7].steps[2].action, OperatorAction::Close);
}

TEST(OperatorScript, RefusesBadLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"dialog 331: frob 12", "1: unknown action \"frob\""},
      {"# fine\n\ndialog 331: click 371\ndialog abc: click 1", "4: bad dialog id \"abc\""},
      {"dialog 331: click 99999", "1: bad id \"99999\" in click"},
      {"dialog 331: click", "1: bad id \"\" in click"},
      {"dialog 331: click 37x", "1: bad id \"37x\" in click"},
      {"dialog 331 click 371", "1: missing ':' after the dialog id"},
      {"dialog 331: click 371;", "1: empty action"},
      {"dialog 331: click 371 372", "1: click takes only an id"},
      {"dialog 1: wait; click 2", "1: wait must be the last action"},
      {"dialog 1: close now", "1: close takes nothing after it"},
      {"dialog 1: select 368 x", "1: select needs an index, not \"x\""},
      {"dialog 1: select 368 -1", "1: select needs an index, not \"-1\""},
      {"dialog 1: open 366", "1: open needs a record name"},
      {"dialog 1: text 367 \"open", "1: unbalanced quotes in text"},
      {"message *: maybe", "1: unknown answer \"maybe\" (ok, yes, no or cancel)"},
      {"message : ok", "1: bad message pattern"},
      {"message ok", "1: missing ':' after the message pattern"},
      {"hello there", "1: unknown rule \"hello\" (dialog or message)"},
  };
  // Each bad text must fail with the exact message, prefixed by its line number, as "4:" for the
  // fourth line after a comment and a blank one.
  for (const Case& c : cases) {
    OperatorScript s;
    std::string error;
    EXPECT_FALSE(ParseOperatorScript(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// * matches any run of characters, including none, and ? exactly one. The pattern must cover the
// whole text, so "exact" does not match "exactly". Ten stars against 5000 characters with no b
// must still answer false.
TEST(OperatorScript, GlobMatchesWholeTexts) {
  const std::string manyA(5000, 'a');
  struct Case {
    const char* glob;
    const char* text;
    bool match;
  } cases[] = {
      {"*", "", true},         {"*", "anything", true},   {"Do you*", "Do you wish?", true},
      {"Do you*", "Say: Do you", false}, {"*copied?", "files copied?", true},
      {"a?c", "abc", true},    {"a?c", "ac", false},      {"*a*b*c*", "xxaxxbxxcxx", true},
      {"exact", "exact", true}, {"exact", "exactly", false},
      {"**********b", manyA.c_str(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(GlobMatch(c.glob, c.text), c.match) << c.glob;
}

TEST(OperatorScriptDeathTest, ABadScriptStopsTheRunAtStart) {
  char path[] = "/tmp/quivox-operator-XXXXXX";
  // mkstemp fills in the XXXXXX, creates the file and returns its descriptor.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char bad[] = "message *: ok\ndialog 330: klick 371\n";
  // sizeof bad - 1 leaves out the terminating NUL.
  ASSERT_EQ(write(fd, bad, sizeof bad - 1), static_cast<ssize_t>(sizeof bad - 1));
  close(fd);
  setenv("QUIVOX_OPERATOR", path, 1);
  EXPECT_EXIT(MakeHeadlessPresenterFromEnvironment(), testing::ExitedWithCode(125),
              "line 2: unknown action \"klick\"");
  setenv("QUIVOX_OPERATOR", "/nonexistent/operator", 1);
  EXPECT_EXIT(MakeHeadlessPresenterFromEnvironment(), testing::ExitedWithCode(125),
              "cannot be read");
  // Unset so that later tests do not pick up the script from the environment.
  unsetenv("QUIVOX_OPERATOR");
  unlink(path);
}
}  // namespace
