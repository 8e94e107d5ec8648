// The check thread against an FTP server on loopback, with a stand-in page.
#include <string>
#include <vector>

#include "os2/files.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "update/update.h"
#include "update_fixture.h"

namespace {

// The exact message-box text expected whenever the check gets no information file.
const char kUnreachable[] = "Unable to connect to Kelvaro.  We cannot tell if you have the current version.";

// CR LF lines with a comment, a section line, a quoted location holding '=', a differently cased
// "Location3", four locations and a file name, all of which the check must pick up.
const char kFullFile[] =
    "# Kelvaro update information\r\n"
    "[update]\r\n"
    "version=7.2.0\r\n"
    "date=May 1, 2024\r\n"
    "location1=\"ftp://ftp.kelvaro.example/pub/zova=new.exe\"\r\n"
    "location2=ftp://mirror.kelvaro.example/zova/zv720.exe\r\n"
    "Location3=ftp://third.kelvaro.example/zv720.exe\r\n"
    "location4=http://www.kelvaro.example/zv720.exe\r\n"
    "filename=zv720.exe\r\n";

// Checks both the snapshot the page took when the single command arrived and the globals
// afterwards: the check has ended, and Next and Exit are enabled again.
void ExpectHandedOver(const PageSeen& view, int page, int noUpdateOffered) {
  EXPECT_EQ(view.commands, 1);
  EXPECT_EQ(view.wizardPage, page);
  EXPECT_EQ(view.updateCheckRunning, 0);
  EXPECT_EQ(view.noUpdateOffered, noUpdateOffered);
  EXPECT_TRUE(view.nextEnabled);
  EXPECT_TRUE(view.exitEnabled);
  EXPECT_EQ(PageNumber(WizardPage), page);
  EXPECT_EQ(UpdateCheckRunning, 0);
  EXPECT_EQ(NoUpdateOffered, noUpdateOffered);
}

// Only a version value that is exactly "7.1.0" leads to page 6: "version=7.1.0=old" splits into
// value "7.1.0" and rest "old", and since the rest is ignored, the versions match.
TEST_F(ServedUpdateTest, OnlyOurOwnVersionTextIsTheSameVersion) {
  struct {
    const char* file;
    int page;  // 6 same version, 4 newer
  } cases[] = {
      {"version=7.1.0\r\n", 6},
      {"VERSION=7.1.0", 6},  // keys ignore case
      {"[update]\nversion=\"7.1.0\"\n", 6},
      {"version=7.2\nversion=7.1.0\n", 6},  // the later value wins
      {"version=7.1.0\nversion=7.2\n", 4},
      {"version=7.1.0 \r\n", 4},  // values keep their spaces
      {"version = 7.1.0\r\n", 4},  // the key "version " matches nothing
      {"#version=7.1.0\r\n", 4},
      {"version=7.1.0x=y\n", 4},
      {"version=7.1.0=old\n", 6},  // text after a second "=" is not used
      {"date=today\n", 4},        // no version at all
      {"", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Clears the values of the previous case so that each file is judged on its own.
    ResetUpdate();
    Serve("/update/doroz2.ini", c.file);
    ExpectHandedOver(RunCheck(), c.page, c.page == 6 ? 1 : 0);
    // The fetched file stays in the boot root byte for byte, even when it decided nothing.
    EXPECT_EQ(Read("C:\\doroz2.ini"), c.file);  // stays after the check
  }
  EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(ServedUpdateTest, ANewerVersionFillsTheValuesAndVariables) {
  Serve("/update/doroz2.ini", kFullFile);
  ASSERT_EQ(DosCreateDir("C:\\ZOVA"), NO_ERROR);
  ASSERT_EQ(DosSetCurrentDir("C:\\ZOVA"), NO_ERROR);  // the check works in the boot root

  ExpectHandedOver(RunCheck(), 4, 0);
  EXPECT_TRUE(Exists("C:\\doroz2.ini"));
  EXPECT_FALSE(Exists("C:\\ZOVA\\doroz2.ini"));
  EXPECT_STREQ(WebVersion, "7.2.0");
  EXPECT_STREQ(WebDate, "May 1, 2024");
  EXPECT_STREQ(WebLocation[0], "ftp://ftp.kelvaro.example/pub/zova=new.exe");
  EXPECT_STREQ(WebLocation[1], "ftp://mirror.kelvaro.example/zova/zv720.exe");
  EXPECT_STREQ(WebLocation[2], "ftp://third.kelvaro.example/zv720.exe");
  EXPECT_STREQ(WebLocation[3], "http://www.kelvaro.example/zv720.exe");
  EXPECT_STREQ(WebFileName, "zv720.exe");
  EXPECT_STREQ(VariableValue("%WEB_VER%"), "7.2.0");
  EXPECT_STREQ(VariableValue("%WEB_DATE%"), "May 1, 2024");
  EXPECT_STREQ(VariableValue("%WEB_LOCATION1%"), WebLocation[0]);
  EXPECT_STREQ(VariableValue("%WEB_LOCATION4%"), WebLocation[3]);
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(InstallState, RunState::NotStarted);
  EXPECT_EQ(AbortReason, 0);
}

// The second file sets only version and location2, so the date, location1 and file name from the
// first check survive, in the variables too.
TEST_F(ServedUpdateTest, ALaterCheckKeepsWhatItsFileDoesNotSet) {
  Serve("/update/doroz2.ini", kFullFile);
  ExpectHandedOver(RunCheck(), 4, 0);
  Serve("/update/doroz2.ini", "version=7.1.0\r\nlocation2=ftp://new.kelvaro.example/z.exe\r\n");
  ExpectHandedOver(RunCheck(), 6, 1);
  EXPECT_STREQ(WebVersion, "7.1.0");
  EXPECT_STREQ(WebDate, "May 1, 2024");
  EXPECT_STREQ(WebLocation[0], "ftp://ftp.kelvaro.example/pub/zova=new.exe");
  EXPECT_STREQ(WebLocation[1], "ftp://new.kelvaro.example/z.exe");
  EXPECT_STREQ(WebFileName, "zv720.exe");
  EXPECT_STREQ(VariableValue("%WEB_LOCATION2%"), "ftp://new.kelvaro.example/z.exe");
  EXPECT_STREQ(VariableValue("%WEB_DATE%"), "May 1, 2024");
}

// No answer: the message once, the installation state as it was, page 6.
TEST_F(ServedUpdateTest, NoFileOnTheServerIsNoAnswer) {
  // A matching local file from before still counts as no answer: the message appears and
  // WebVersion stays empty.
  Write("C:\\doroz2.ini", "version=7.1.0\r\n");  // from an earlier check: not read
  ExpectHandedOver(RunCheck(), 6, 1);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{kUnreachable});
  EXPECT_STREQ(WebVersion, "");
  EXPECT_EQ(InstallState, RunState::NotStarted);
  EXPECT_EQ(AbortReason, 0);
}

TEST_F(UpdateTest, AnUnreachableServerIsNoAnswerAndLeavesTheRunAlone) {
  struct {
    const char* what;
    bool haveEntry;
    int installState;
  } cases[] = {
      {"nobody listens", true, 0},
      {"nobody listens after a completed run", true, 3},
      {"no ftpget entry", false, 0},
  };
  PointAtNobody();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes accumulate over the cases, so each case expects exactly one more than before it.
    const size_t shown = boxes_.Texts().size();
    // A null entry stands for a missing ftpget entry; otherwise the fixture's entry is kept.
    FtpGetEntry = c.haveEntry ? FtpGetEntry : nullptr;
    // The run state given here must come back unchanged, with AbortReason still 0.
    InstallState = static_cast<RunState>(c.installState);
    AbortReason = 0;
    ExpectHandedOver(RunCheck(), 6, 1);
    ASSERT_EQ(boxes_.Texts().size(), shown + 1);
    EXPECT_EQ(boxes_.Texts().back(), kUnreachable);
    EXPECT_EQ(static_cast<int>(InstallState), c.installState);
    EXPECT_EQ(AbortReason, 0);
  }
}

}  // namespace
