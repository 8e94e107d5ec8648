// A session is a host process started with posix_spawn (never through a
// shell, so the argument text reaches the command processor exactly as the
// caller wrote it) plus a watcher thread that reaps it and posts the
// termination element, the way the system notifies a parent session.
#include "os2/sessions.h"

#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "os2/files.h"
#include "os2/machine.h"

// The spawned command processor gets this process's environment as it stands.
extern char** environ;

namespace {

// Session ids start at 1 and rise by one per successful start. The counter is atomic so concurrent
// starts never share an id.
std::atomic<ULONG> nextSessionId{1};

// A null or empty name counts as the command processor. Otherwise everything up to the last '\',
// '/' or ':' is dropped and the rest is compared without case, so "C:\OS2\cmd.exe" matches but
// "CMDX.EXE" does not.
bool NamesCommandProcessor(const char* program) {
  if (!program || !*program) return true;  // no name: the shell's processor
  const char* base = program;
  for (const char* p = program; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return !strcasecmp(base, "CMD.EXE") || !strcasecmp(base, "CMD");
}

std::string HostFolderOfCurrentDirectory() {
  ULONG drive = 0, map = 0;
  if (DosQueryCurrentDisk(&drive, &map) != NO_ERROR || drive < 1 || drive > 26) return "";
  char dir[1024] = {};
  ULONG length = sizeof dir;
  // DosQueryCurrentDir gives the directory without drive and root, so "X:\" is put in front of it
  // before it is mapped to a host path.
  std::string os2 = std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
  if (DosQueryCurrentDir(0, dir, &length) == NO_ERROR) os2 += dir;
  std::string host;
  if (HostPathOf(os2, host)) return host;
  // When the directory cannot be mapped, the host root folder of the drive is used instead.
  const std::string* root = DriveFolder(static_cast<char>('A' + drive - 1));
  return root ? *root : "";
}

// snprintf cuts the name to fit ObjectBuffLen and still ends it with a NUL.
void ReportFailingName(const STARTDATA* start, const char* name) {
  if (!start->ObjectBuffer || start->ObjectBuffLen == 0) return;
  std::snprintf(start->ObjectBuffer, start->ObjectBuffLen, "%s", name);
}

}  // namespace

APIRET DosStartSession(const STARTDATA* start, ULONG* sessionId, PID* processId) {
  if (!start) return ERROR_INVALID_PARAMETER;
  const std::string& processor = CurrentMachine().commandProcessor;
  if (!NamesCommandProcessor(start->PgmName) || processor.empty() ||
      access(processor.c_str(), X_OK) != 0) {
    // With no PgmName the report names "CMD.EXE", the processor the caller implicitly asked for.
    ReportFailingName(start, start->PgmName ? start->PgmName : "CMD.EXE");
    return ERROR_FILE_NOT_FOUND;
  }

  std::string cwd = HostFolderOfCurrentDirectory();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An invisible session has no console: nothing to read, nothing shown.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Both output descriptors go to /dev/null, so anything the processor prints is discarded.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::string program = processor;
  std::string inputs = start->PgmInputs ? start->PgmInputs : "";
  // The processor gets at most one argument, the argument text unsplit. A null PgmInputs gives
  // none, while an empty string gives one empty argument. `inputs` keeps that text alive until
  // posix_spawn has used it.
  char* argv[3] = {program.data(), start->PgmInputs ? inputs.data() : nullptr, nullptr};
  pid_t pid = 0;
  // posix_spawn reports failure through its return value, not through errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ReportFailingName(start, "CMD.EXE");
    // A missing or non-executable processor maps to ERROR_FILE_NOT_FOUND. Every other spawn
    // failure is reported as lack of memory.
    return rc == ENOENT || rc == EACCES ? ERROR_FILE_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY;
  }

  ULONG id = nextSessionId++;
  if (sessionId) *sessionId = id;
  if (processId) *processId = static_cast<PID>(pid);
  // The queue name is copied so the watcher does not depend on the caller's STARTDATA outliving
  // this call.
  std::string queue = start->TermQ ? start->TermQ : "";
  std::thread([pid, id, queue] {
    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The result is the exit status, or 128 plus the signal number for a killed process, so
    // SIGKILL (9) gives 137.
    USHORT element[2] = {static_cast<USHORT>(id),
                         static_cast<USHORT>(WIFEXITED(status) ? WEXITSTATUS(status)
                                                               : 128 + WTERMSIG(status))};
    if (!queue.empty()) WriteNamedQueue(queue.c_str(), 0, element, sizeof element);
  }).detach();
  return NO_ERROR;
}
