/*
 * Checks that the setup command runs SETUP.CMD from the product's disk folder through the
 * machine's command processor, reports failures with the system's return code, and that the named
 * queue and session calls it relies on behave as the tests need. Each test first sets the
 * processor on the current machine, then drives SetupCommandArguments and RunSetupCommand. The
 * recording processor writes what it was started with, and the presenter collects any message
 * shown. A run needs the queue name \QUEUES\CHILD.QUE to be free, so a run that holds it fails
 * before anything starts.
 */
#include <string>

#include "engine/setup_command.h"
#include "engine_fixture.h"
#include "os2/files.h"
#include "os2/machine.h"
#include "os2/queues.h"
#include "os2/sessions.h"

namespace {

class SetupCommandTest : public EngineTest {
 protected:
  // Copies the current machine, changes only its command processor, and installs the copy, so each
  // test can choose a processor without touching the other machine settings.
  void UseProcessor(const std::string& processor) {
    Machine machine = CurrentMachine();
    machine.commandProcessor = processor;
    UseMachine(machine);
  }
};

TEST_F(SetupCommandTest, TheProcessorGetsTheTextAsOneArgumentInTheCurrentDirectory) {
  UseProcessor(MakeRecordingProcessor());
  Write("C:\\ZOVA\\disk\\setup.cmd", "");
  ASSERT_EQ(DosSetCurrentDir("C:\\ZOVA\\disk"), NO_ERROR);
  std::string arguments;
  ASSERT_TRUE(SetupCommandArguments("C:\\ZOVA", arguments));
  EXPECT_EQ(RunSetupCommand(arguments.c_str()), 0);
  // The record is the argument count, then the single argument in brackets with its trailing
  // space, then the working directory. The directory is made canonical so that it matches however
  // the recording processor printed it.
  EXPECT_EQ(ProcessorRecord(), "1\n[/c \"C:\\ZOVA\\disk\\setup.cmd\" qrx ]\n" +
                                   std::filesystem::canonical(Host("C:\\ZOVA\\disk")).string() +
                                   "\n");
  // No text reached the presenter, so no error message was shown on success.
  EXPECT_TRUE(presenter_.Texts().empty());
  // The queue is gone again: a second run works.
  EXPECT_EQ(RunSetupCommand("/c x"), 0);
}

TEST_F(SetupCommandTest, FailuresShowTheSystemsReturnCode) {
  const std::string message =
      "Error %d while attempting to run SETUP.CMD! Please run \"setup qrx\" from the disk "
      "directory manually.";
  // Builds the message the presenter should hold for one return code, for example "Error 2 while
  // attempting..." for code 2.
  auto expected = [&](int code) {
    char text[256];
    std::snprintf(text, sizeof text, message.c_str(), code);
    return std::string(text);
  };

  // A processor path that does not exist and an empty path must each fail with 1 and report code
  // 2.
  UseProcessor((root_ / "no-such-processor").string());
  EXPECT_EQ(RunSetupCommand("/c setup.cmd qrx "), 1);
  UseProcessor("");
  EXPECT_EQ(RunSetupCommand("/c setup.cmd qrx "), 1);

  UseProcessor(MakeRecordingProcessor());
  HQUEUE held = 0;
  // Taking the queue name first makes the third run fail with code 332 before the processor
  // starts, as the empty record on the next line shows.
  ASSERT_EQ(DosCreateQueue(&held, QUE_FIFO, "\\queues\\child.que"), NO_ERROR);
  EXPECT_EQ(RunSetupCommand("/c setup.cmd qrx "), 1);
  EXPECT_EQ(ProcessorRecord(), "");  // nothing was started
  EXPECT_EQ(presenter_.Texts(), (std::vector<std::string>{expected(2), expected(2), expected(332)}));
  DosCloseQueue(held);
}

TEST_F(SetupCommandTest, QueueNamesAreUniqueWhileTheQueueExists) {
  HQUEUE a = 0, b = 0;
  ASSERT_EQ(DosCreateQueue(&a, QUE_FIFO, "\\QUEUES\\CHILD.QUE"), NO_ERROR);
  // Queue names are compared without regard to case, so a second queue under a differently cased
  // name counts as a duplicate.
  EXPECT_EQ(DosCreateQueue(&b, QUE_FIFO, "\\Queues\\Child.Que"), ERROR_QUE_DUPLICATE);
  EXPECT_EQ(WriteNamedQueue("\\QUEUES\\CHILD.QUE", 7, "hi", 2), NO_ERROR);
  REQUESTDATA request{};
  ULONG length = 0;
  void* data = nullptr;
  BYTE priority = 0;
  // A no-wait read returns the element written under the name, with its request value and a data
  // buffer that the test then frees.
  ASSERT_EQ(DosReadQueue(a, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0), NO_ERROR);
  EXPECT_EQ(request.ulData, 7u);
  EXPECT_EQ(std::string(static_cast<char*>(data), length), "hi");
  DosFreeMem(data);
  EXPECT_EQ(DosReadQueue(a, &request, &length, &data, 0, DCWW_NOWAIT, &priority, 0),
            ERROR_QUE_EMPTY);
  EXPECT_EQ(DosCloseQueue(a), NO_ERROR);
  // Once the first queue is closed its name is free again, and after the last close writing to the
  // name fails.
  EXPECT_EQ(DosCreateQueue(&b, QUE_FIFO, "\\QUEUES\\CHILD.QUE"), NO_ERROR);
  EXPECT_EQ(DosCloseQueue(b), NO_ERROR);
  EXPECT_EQ(WriteNamedQueue("\\QUEUES\\CHILD.QUE", 0, "", 0), ERROR_QUE_NAME_NOT_EXIST);
}

TEST_F(SetupCommandTest, OnlyTheCommandProcessorCanBeStarted) {
  UseProcessor(MakeRecordingProcessor());
  char failing[256] = {};
  STARTDATA start{};
  start.PgmName = "C:\\OS2\\PMSHELL.EXE";
  start.ObjectBuffer = failing;
  start.ObjectBuffLen = sizeof failing;
  ULONG session = 0;
  PID process = 0;
  // Only the command processor can be started, so any other program fails, and its name is copied
  // into the object buffer.
  EXPECT_EQ(DosStartSession(&start, &session, &process), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failing, "C:\\OS2\\PMSHELL.EXE");
}

// Folder names that hold shell characters such as & | > are placed inside the double quotes. Names
// with a double quote, a percent sign, or a line break are refused, because quoting does not
// protect against them.
TEST_F(SetupCommandTest, TheScriptPathIsQuotedOrRefused) {
  struct Case {
    const char* userPath;
    const char* arguments;  // nullptr: refused
  } cases[] = {
      {"C:\\ZOVA", "/c \"C:\\ZOVA\\disk\\setup.cmd\" qrx "},
      {"D:\\My Apps", "/c \"D:\\My Apps\\disk\\setup.cmd\" qrx "},
      {"D:\\a&del C:\\CONFIG.SYS", "/c \"D:\\a&del C:\\CONFIG.SYS\\disk\\setup.cmd\" qrx "},
      {"D:\\x|y>z", "/c \"D:\\x|y>z\\disk\\setup.cmd\" qrx "},
      {"D:\\a\" & del x", nullptr},
      {"D:\\%COMSPEC%", nullptr},
      {"D:\\a\r\nb", nullptr},
  };
  for (const Case& c : cases) {
    std::string arguments;
    bool ok = SetupCommandArguments(c.userPath, arguments);
    EXPECT_EQ(ok, c.arguments != nullptr) << c.userPath;
    // Only compares the text when the call succeeded and a result was expected, so a refusal that
    // was not expected is not followed by a comparison against null.
    if (ok && c.arguments) {
      EXPECT_EQ(arguments, c.arguments);
    }
  }
}

}  // namespace
