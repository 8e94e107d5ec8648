// Finding the program's own file. The first argument names it; a name
// without a slash came through PATH, so it is looked up the way a shell
// looks up a command (an empty PATH element is the current folder).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "startup/startup.h"

std::string OwnFilePath(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return std::string();
  if (std::strchr(argv0, '/') != nullptr) return argv0;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return argv0;
  for (const char* start = path;; ) {
    const char* end = std::strchr(start, ':');
    std::string dir = end ? std::string(start, end) : std::string(start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + argv0;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == nullptr) break;
    start = end + 1;
  }
  return argv0;
}
