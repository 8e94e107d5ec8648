// The script's end is learned from the termination queue, the way a parent
// session hears of its child; its own result is the product's business.
#include "engine/setup_command.h"

#include "os2/queues.h"
#include "os2/sessions.h"
#include "shared/messages.h"

namespace {

// Shows the system return code in the message box and returns 1, so each failing step below can
// end the function with a single return.
int ReportFailure(APIRET rc) {
  ShowMessage(
      "Error %d while attempting to run SETUP.CMD! Please run \"setup qrx\" from the disk "
      "directory manually.",
      static_cast<int>(rc));
  return 1;
}

}  // namespace

int RunSetupCommand(const char* arguments) {
  char objectBuffer[256] = {};
  STARTDATA start{};
  start.Length = 60;
  start.Related = SSF_RELATED_CHILD;
  start.FgBg = SSF_FGBG_BACK;
  start.TraceOpt = SSF_TRACEOPT_NONE;
  start.PgmTitle = "";
  start.PgmName = "CMD.EXE";
  start.PgmInputs = arguments;
  start.TermQ = "\\QUEUES\\CHILD.QUE";
  start.Environment = nullptr;
  start.InheritOpt = SSF_INHERTOPT_SHELL;
  start.SessionType = SSF_TYPE_WINDOWABLEVIO;
  start.IconFile = nullptr;
  start.PgmHandle = 0;
  start.PgmControl = SSF_CONTROL_INVISIBLE;
  start.ObjectBuffer = objectBuffer;
  start.ObjectBuffLen = sizeof objectBuffer;

  // The termination queue must exist under the TermQ name before the session starts, because the
  // system posts the child's end to it. If it cannot be made, nothing is started.
  HQUEUE queue = 0;
  APIRET rc = DosCreateQueue(&queue, QUE_FIFO | QUE_CONVERT_ADDRESS, start.TermQ);
  if (rc != NO_ERROR) return ReportFailure(rc);
  ULONG session = 0;
  PID process = 0;
  rc = DosStartSession(&start, &session, &process);
  if (rc != NO_ERROR) {
    DosCloseQueue(queue);
    return ReportFailure(rc);
  }
  REQUESTDATA request{};
  ULONG length = 0;
  void* element = nullptr;
  BYTE priority = 0;
  // DCWW_WAIT blocks this thread until an element arrives, which here means the child session has
  // ended. The element's memory is freed before the queue is closed.
  rc = DosReadQueue(queue, &request, &length, &element, 0, DCWW_WAIT, &priority, 0);
  if (rc != NO_ERROR) {
    DosCloseQueue(queue);
    return ReportFailure(rc);
  }
  DosFreeMem(element);
  DosCloseQueue(queue);
  return 0;
}

// Example: userPath D:\QRX gives /c "D:\QRX\disk\setup.cmd" qrx with a trailing blank. The check
// covers the whole built path, read as unsigned bytes, so bytes above 0x7F pass. On false,
// arguments is left untouched.
bool SetupCommandArguments(const std::string& userPath, std::string& arguments) {
  std::string script = userPath + "\\disk\\setup.cmd";
  for (unsigned char c : script)
    if (c == '"' || c == '%' || c < 0x20 || c == 0x7F) return false;
  arguments = "/c \"" + script + "\" qrx ";
  return true;
}
