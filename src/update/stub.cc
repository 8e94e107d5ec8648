// Temporary bodies so the wizard can link while the update check is written.
#include "update/update.h"

void UpdateCheckThread(void*) {}
UpdateOutcome CheckForUpdate() { return kNoAnswer; }
int ParseIniLine(std::FILE*, char, char, char, char* line, char* key, char* value, char* rest) {
  line[0] = key[0] = value[0] = rest[0] = '\0';
  return -1;
}
void RemoveCharAt(char*, size_t, size_t) {}
void DownloadNewVersion() {}
