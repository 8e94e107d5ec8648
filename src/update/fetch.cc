// The two things every update step needs: a binary anonymous transfer that
// replaces the local file, and a failure box that leaves the run untouched.
#include "shared/messages.h"
#include "shared/state.h"
#include "update/update_server.h"

int FetchFile(const char* host, const char* localFile, const char* remoteFile) {
  if (FtpGetEntry == nullptr) return -1;
  return FtpGetEntry(host, kAnonymousUser, kMakerAddress, nullptr, localFile, remoteFile, "w", 3);
}

void ReportWithoutAbort(const char* text) {
  const RunState state = InstallState;
  AbortWithError("%s", text);
  InstallState = state;
  AbortReason = 0;
}
