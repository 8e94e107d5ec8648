// The update check's state: the values of the last update information file
// and the flags the wizard reads.
#include <cstring>

#include "update/update.h"

char WebVersion[kUpdateValueSize];
char WebDate[kUpdateValueSize];
char WebLocation[4][kUpdateValueSize];
char WebFileName[kUpdateValueSize];
char WebSignature[kUpdateValueSize];

int UpdateCheckRunning = 0;
int NoUpdateOffered = 0;
int DownloadSite = 0;

void ResetUpdate() {
  WebVersion[0] = '\0';
  WebDate[0] = '\0';
  for (char* location : WebLocation) location[0] = '\0';
  WebFileName[0] = '\0';
  WebSignature[0] = '\0';
  UpdateCheckRunning = 0;
  NoUpdateOffered = 0;
  DownloadSite = 0;
}
