// Temporary files beside the file they will become, and the process's end.
//
// A fixed temporary name (CONFIG.$$$) lets two installers on one machine
// write the same file at once and garble it, so every temporary file gets a
// name nobody else holds, made with O_EXCL in the destination's own folder
// (the final rename must not cross file systems). Each one stays registered
// until it is renamed into place or removed; the end of the process removes
// whatever is still registered, so a user who leaves during a transfer
// leaves nothing behind in the boot root.
//
// The process ends with worker threads possibly inside a transfer. Running
// static destructors under them would pull strings and tables out from
// under their feet (a message box with a freed caption), so the end flushes
// the streams and leaves with _exit. The registry itself is never destroyed
// for the same reason.
#include "os2/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

struct Registry {
  std::mutex mutex;
  std::set<std::string> paths;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::atomic<bool> gEnding{false};

}  // namespace

int CreateTempFileBeside(const std::string& hostTarget, const char* prefix, std::string& hostTemp) {
  const size_t slash = hostTarget.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : hostTarget.substr(0, slash);
  std::string pattern = folder + "/" + prefix + "XXXXXX";
  Registry& registry = TheRegistry();
  // Held across creation so that the end of the process cannot miss a file
  // that exists but is not yet registered.
  std::lock_guard<std::mutex> lock(registry.mutex);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  registry.paths.insert(pattern);
  hostTemp = pattern;
  return fd;
}

void RegisterTempFile(const std::string& hostTemp) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.paths.insert(hostTemp);
}

void ForgetTempFile(const std::string& hostTemp) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.paths.erase(hostTemp);
}

int PlaceTempFile(const std::string& hostTemp, const std::string& hostTarget) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  int rc = 0;
  if (::rename(hostTemp.c_str(), hostTarget.c_str()) != 0) {
    rc = errno;
    ::unlink(hostTemp.c_str());
  }
  registry.paths.erase(hostTemp);
  return rc;
}

void RemoveTempFile(const std::string& hostTemp) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  ::unlink(hostTemp.c_str());
  registry.paths.erase(hostTemp);
}

bool ProcessEnding() { return gEnding.load(); }

void EndProcess(int exitCode) {
  gEnding.store(true);
  Registry& registry = TheRegistry();
  // Kept locked: a thread that would create or place a temporary file now
  // waits here until _exit ends it.
  registry.mutex.lock();
  for (const std::string& path : registry.paths) ::unlink(path.c_str());
  registry.paths.clear();
  std::fflush(nullptr);
  ::_exit(exitCode);
}
