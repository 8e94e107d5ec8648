// Queues live in this process; their names are claimed machine-wide with a
// lock file per name, so a second installer on the same machine is refused
// exactly as a second creator of a system queue would be. The kernel drops the
// lock when a process dies, so a crashed installer never leaves a stale name.
#include "os2/queues.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "os2/machine.h"

namespace {

struct Element {
  REQUESTDATA request;
  void* data;
  ULONG length;
};

struct Queue {
  std::string name;  // upper-case
  ULONG order = QUE_FIFO;
  int lockFd = -1;
  std::deque<Element> elements;
};

struct Registry {
  std::mutex mutex;
  std::condition_variable arrived;
  std::map<HQUEUE, Queue> queues;
  HQUEUE nextHandle = 1;
};

// Never destroyed: session watcher threads may still write while the process
// ends.
Registry& Queues() {
  static Registry* registry = new Registry;
  return *registry;
}

std::string UpperName(const char* name) {
  std::string upper(name ? name : "");
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return upper;
}

// One lock file per machine and queue name, in a private folder of the user.
std::string LockPathFor(const std::string& upperName) {
  std::string key;
  if (const std::string* boot = DriveFolder(CurrentMachine().bootDrive)) key = *boot;
  key += '|';
  key += upperName;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ignored) /
                                 ("quivox-queues-" + std::to_string(getuid()));
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ignored);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(hash));
  return (folder / name).string();
}

void ReleaseQueue(Queue& queue) {
  for (Element& e : queue.elements) std::free(e.data);
  queue.elements.clear();
  if (queue.lockFd >= 0) close(queue.lockFd);  // closing drops the flock
  queue.lockFd = -1;
}

}  // namespace

APIRET DosCreateQueue(HQUEUE* queue, ULONG priority, const char* name) {
  if (!queue || !name || !*name) return ERROR_INVALID_PARAMETER;
  std::string upper = UpperName(name);
  if (upper.rfind("\\QUEUES\\", 0) != 0) return ERROR_INVALID_PARAMETER;
  Registry& r = Queues();
  std::lock_guard<std::mutex> hold(r.mutex);
  for (auto& [handle, q] : r.queues)
    if (q.name == upper) return ERROR_QUE_DUPLICATE;

  int fd = open(LockPathFor(upper).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return ERROR_QUE_DUPLICATE;
  }
  // Without a usable temp folder the name is still unique in this process.
  HQUEUE handle = r.nextHandle++;
  Queue& q = r.queues[handle];
  q.name = upper;
  q.order = priority & 3;
  q.lockFd = fd;
  *queue = handle;
  return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE queue, REQUESTDATA* request, ULONG* dataLength, void** data,
                    ULONG element, BOOL wait, BYTE* priority, HEV) {
  if (!request || !dataLength || !data) return ERROR_INVALID_PARAMETER;
  if (element != 0) return ERROR_INVALID_PARAMETER;  // only "the first element" is used
  Registry& r = Queues();
  std::unique_lock<std::mutex> hold(r.mutex);
  for (;;) {
    auto it = r.queues.find(queue);
    if (it == r.queues.end()) return ERROR_QUE_INVALID_HANDLE;
    Queue& q = it->second;
    if (!q.elements.empty()) {
      Element e;
      if (q.order == QUE_LIFO) {
        e = q.elements.back();
        q.elements.pop_back();
      } else {
        e = q.elements.front();
        q.elements.pop_front();
      }
      *request = e.request;
      *dataLength = e.length;
      *data = e.data;
      if (priority) *priority = 0;
      return NO_ERROR;
    }
    if (wait != DCWW_WAIT) return ERROR_QUE_EMPTY;
    r.arrived.wait(hold);
  }
}

APIRET DosCloseQueue(HQUEUE queue) {
  Registry& r = Queues();
  std::lock_guard<std::mutex> hold(r.mutex);
  auto it = r.queues.find(queue);
  if (it == r.queues.end()) return ERROR_QUE_INVALID_HANDLE;
  ReleaseQueue(it->second);
  r.queues.erase(it);
  r.arrived.notify_all();  // a reader waiting on it gets the invalid handle
  return NO_ERROR;
}

APIRET DosFreeMem(void* memory) {
  std::free(memory);
  return NO_ERROR;
}

APIRET WriteNamedQueue(const char* name, ULONG requestWord, const void* data, ULONG length) {
  std::string upper = UpperName(name);
  Registry& r = Queues();
  std::lock_guard<std::mutex> hold(r.mutex);
  for (auto& [handle, q] : r.queues) {
    if (q.name != upper) continue;
    void* copy = std::malloc(length ? length : 1);
    if (!copy) return ERROR_NOT_ENOUGH_MEMORY;
    if (length) std::memcpy(copy, data, length);
    q.elements.push_back(Element{REQUESTDATA{static_cast<PID>(getpid()), requestWord}, copy,
                                 length});
    r.arrived.notify_all();
    return NO_ERROR;
  }
  return ERROR_QUE_NAME_NOT_EXIST;
}

void ResetQueues() {
  Registry& r = Queues();
  std::lock_guard<std::mutex> hold(r.mutex);
  for (auto& [handle, q] : r.queues) ReleaseQueue(q);
  r.queues.clear();
  r.arrived.notify_all();
}
