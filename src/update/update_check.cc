// The update check thread: fetch the server's information file, keep its
// values, compare its version with ours, and hand the outcome to the page.
//
// The flags the wizard reads are set before the synthetic "Next >>" is sent
// in every outcome. The send is the only point where this thread and the
// main thread meet; a flag written after it could still read as "running"
// when the user comes back to page 2, which would then wait for a thread
// that has already ended.
#include <strings.h>

#include <cstring>

#include "os2/files.h"
#include "os2/temp_files.h"
#include "os2/window.h"
#include "payload/package_access.h"
#include "payload/variables.h"
#include "shared/state.h"
#include "update/update.h"
#include "update/update_server.h"

namespace {

struct UpdateKey {
  const char* name;
  char* buffer;
  const char* variable;  // nullptr: not shown anywhere
};

const UpdateKey kKeys[] = {
    {"version", WebVersion, "%WEB_VER%"},
    {"date", WebDate, "%WEB_DATE%"},
    {"location1", WebLocation[0], "%WEB_LOCATION1%"},
    {"location2", WebLocation[1], "%WEB_LOCATION2%"},
    {"location3", WebLocation[2], "%WEB_LOCATION3%"},
    {"location4", WebLocation[3], "%WEB_LOCATION4%"},
    {"filename", WebFileName, nullptr},
    {"signature", WebSignature, nullptr},
};

void Keep(const char* key, const char* value) {
  for (const UpdateKey& k : kKeys) {
    if (strcasecmp(key, k.name) != 0) continue;
    const size_t length = strnlen(value, kUpdateValueSize - 1);
    std::memcpy(k.buffer, value, length);
    k.buffer[length] = '\0';
    if (k.variable) SetVariable(k.variable, k.buffer);
    return;
  }
}

bool ReadUpdateInformation() {
  std::FILE* file = Os2Fopen(kUpdateInfoFile, "r");
  if (file == nullptr) return false;
  char line[256], key[256], value[256], rest[256];
  while (ParseIniLine(file, '#', '=', '"', line, key, value, rest) == 0) Keep(key, value);
  std::fclose(file);
  return true;
}

void HandOver(UpdateOutcome outcome) {
  UpdateCheckRunning = 0;
  NoUpdateOffered = outcome == kNewerVersion ? 0 : 1;
  // The page decides where the wizard goes; the check only says what it found.
  WinSendMsg(CurrentPageWindow, UM_UPDATECHECKED,
             static_cast<MPARAM>(outcome == kNewerVersion), 0);
}

}  // namespace

UpdateOutcome CheckForUpdate() {
  ChangeToBootRoot();
  if (FetchFile(kUpdateHost, kUpdateInfoFile, kUpdateInfoRemote) != 0 || !ReadUpdateInformation()) {
    // The user left while we waited: nobody is there to read the box.
    if (ProcessEnding()) return kNoAnswer;
    ReportWithoutAbort("Unable to connect to Kelvaro.  We cannot tell if you have the current version.");
    return kNoAnswer;
  }
  return std::strcmp(WebVersion, kInstallerVersion) == 0 ? kSameVersion : kNewerVersion;
}

void UpdateCheckThread(void*) {
  const HAB anchor = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(anchor, 0);
  const UpdateOutcome outcome = CheckForUpdate();
  if (!ProcessEnding()) HandOver(outcome);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
