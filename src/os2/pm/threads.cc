// Threads with a caller-chosen stack. Sanitizers keep shadow state and
// larger frames on the stack, so they get more room than a plain build.
#include "os2/pm/threads.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kSanitizerStackFloor = 1 << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr size_t kSanitizerStackFloor = 1 << 20;
#else
constexpr size_t kSanitizerStackFloor = 0;
#endif
#else
constexpr size_t kSanitizerStackFloor = 0;
#endif

struct Start {
  void (*body)(void*);
  void* argument;
};

std::mutex threadsLock;
std::map<int, pthread_t> threads;
int nextThread = 1;

void* Trampoline(void* raw) {
  Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  start.body(start.argument);
  return nullptr;
}
}  // namespace

int BeginThread(void (*body)(void*), void* argument, ULONG stackSize) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t size = std::max<size_t>({stackSize, static_cast<size_t>(PTHREAD_STACK_MIN),
                                  kSanitizerStackFloor});
  pthread_attr_setstacksize(&attr, size);
  auto* start = new Start{body, argument};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    return -1;
  }
  std::lock_guard<std::mutex> lock(threadsLock);
  int id = nextThread++;
  threads[id] = thread;
  return id;
}

void WaitThread(int threadId) {
  pthread_t thread;
  {
    std::lock_guard<std::mutex> lock(threadsLock);
    auto it = threads.find(threadId);
    if (it == threads.end()) return;
    thread = it->second;
    threads.erase(it);
  }
  pthread_join(thread, nullptr);
}
