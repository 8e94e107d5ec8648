// The answer file reader: what it takes, and the line it names for what it
// refuses.
#include "ui/answers.h"

#include <gtest/gtest.h>

#include "ui/terminal_view.h"

namespace {

// A text that must parse, and the value one key should then hold.
struct Good {
  const char* why;
  const char* text;
  const char* key;
  const char* value;
};

// Section names, keys and most values are folded to lowercase, but a destination path keeps its
// case and loses the trailing space. Comments, blank lines, CR line ends, a byte order mark and a
// last line with no line end are all accepted.
const Good kGood[] = {
    {"plain", "[wizard]\nlicence = accept\n", "licence", "accept"},
    {"comments, blank lines, CRLF", "# a note\r\n; another\r\n\r\n[wizard]\r\ntype=custom\r\n", "type",
     "custom"},
    {"case of section, key and value", "[Wizard]\nType = EXPRESS\n", "type", "express"},
    {"a path keeps its case", "[wizard]\ndestination = D:\\Apps\\Zova \n", "destination", "D:\\Apps\\Zova"},
    {"byte order mark", "\xEF\xBB\xBF[wizard]\nfinish = reboot-later\n", "finish", "reboot-later"},
    {"last line without its end", "[wizard]\noverwrite-newer = all", "overwrite-newer", "all"},
    {"download site", "[wizard]\ndownload-site = 3\n", "download-site", "3"},
};

TEST(Answers, GoodFilesGiveTheirValues) {
  for (const Good& g : kGood) {
    SCOPED_TRACE(g.why);
    Answers a;
    std::string error;
    // On failure ParseAnswers fills in error, which is streamed so the case explains itself.
    ASSERT_TRUE(ParseAnswers(g.text, "a.ini", &a, &error)) << error;
    EXPECT_EQ(a.Get(g.key), g.value);
  }
}

struct Bad {
  const char* text;
  const char* error;  // the whole message
};

const Bad kBad[] = {
    {"[wizard]\nlicense = accept\n", "a.ini:2: unknown key \"license\""},
    {"[setup]\n", "a.ini:1: unknown section [setup] (the only one is [wizard])"},
    {"licence = accept\n", "a.ini:1: \"licence\" comes before the [wizard] section"},
    {"[wizard]\n\nlicence = maybe\n", "a.ini:3: licence = maybe: expected accept or decline"},
    {"[wizard]\ntype express\n", "a.ini:2: expected key = value"},
    {"[wizard]\ntype = express\ntype = custom\n", "a.ini:3: type given twice (first on line 2)"},
    {"[wizard]\ndestination = APPS\n",
     "a.ini:2: destination = APPS: expected a path with a drive letter, like D:\\APPS\\ZOVA"},
    {"[wizard]\ndestination =\n",
     "a.ini:2: destination = : expected a path with a drive letter, like D:\\APPS\\ZOVA"},
    {"[wizard\n", "a.ini:1: a section line ends with ]"},
    {"[wizard]\nfinish = reboot\x01\n", "a.ini:2: a control character in the line"},
    {"[wizard]\noverwrite-newer = sometimes\n",
     "a.ini:2: overwrite-newer = sometimes: expected ask, yes, no, all or cancel"},
};

TEST(Answers, BadFilesAreRefusedWithFileAndLine) {
  for (const Bad& b : kBad) {
    SCOPED_TRACE(b.text);
    Answers a;
    std::string error;
    EXPECT_FALSE(ParseAnswers(b.text, "a.ini", &a, &error));
    EXPECT_EQ(error, b.error);
  }
}

TEST(Answers, FormattedFileReadsBackTheSame) {
  Answers a;
  std::string error;
  ASSERT_TRUE(ParseAnswers("[wizard]\nfinish = reboot-now\nlicence = accept\ndestination = E:\\X\n",
                           "a.ini", &a, &error));
  const std::string text = FormatAnswers(a, "recorded");
  // The output starts with the given text as a # comment line, then lists keys as licence,
  // destination, finish, not in the order they were read.
  EXPECT_EQ(text, "# recorded\n[wizard]\nlicence = accept\ndestination = E:\\X\nfinish = reboot-now\n");
  Answers back;
  ASSERT_TRUE(ParseAnswers(text, "b.ini", &back, &error)) << error;
  EXPECT_EQ(back.values, a.values);
}

TEST(TerminalText, WrapsAtTheWidthAndKeepsLineEnds) {
  // The width includes the indent: "  one two" is 9 characters, while adding " three" would make
  // 15, more than 12. An empty line is kept, and a word longer than the width is split at 12.
  EXPECT_EQ(WrapText("one two three four", 12, "  "),
            (std::vector<std::string>{"  one two", "  three four"}));
  EXPECT_EQ(WrapText("a\n\nb", 20, ""), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(WrapText("abcdefghijklmnop", 12, ""), (std::vector<std::string>{"abcdefghijkl", "mnop"}));
}

}  // namespace
