// Threads with a caller-chosen stack. Sanitizers keep shadow state and
// larger frames on the stack, so they get more room than a plain build.
#include "os2/pm/threads.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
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

// Threads run detached, as OS/2 threads end with the process without being
// joined; waiting (for tests) is on the body's end instead of a join.
struct Finish {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
};

struct Start {
  void (*body)(void*);
  void* argument;
  std::shared_ptr<Finish> finish;
};

std::mutex threadsLock;
std::map<int, std::shared_ptr<Finish>> threads;
int nextThread = 1;

void* Trampoline(void* raw) {
  Start start = std::move(*static_cast<Start*>(raw));
  delete static_cast<Start*>(raw);
  start.body(start.argument);
  {
    std::lock_guard<std::mutex> lock(start.finish->lock);
    start.finish->done = true;
  }
  start.finish->ended.notify_all();
  return nullptr;
}
}  // namespace

int BeginThread(void (*body)(void*), void* argument, ULONG stackSize) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t size = std::max<size_t>({stackSize, static_cast<size_t>(PTHREAD_STACK_MIN),
                                  kSanitizerStackFloor});
  pthread_attr_setstacksize(&attr, size);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto finish = std::make_shared<Finish>();
  auto* start = new Start{body, argument, finish};
  // Registered before the thread runs, so a quick body cannot end unseen.
  int id;
  {
    std::lock_guard<std::mutex> lock(threadsLock);
    id = nextThread++;
    threads[id] = finish;
  }
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    std::lock_guard<std::mutex> lock(threadsLock);
    threads.erase(id);
    return -1;
  }
  return id;
}

void WaitThread(int threadId) {
  std::shared_ptr<Finish> finish;
  {
    std::lock_guard<std::mutex> lock(threadsLock);
    auto it = threads.find(threadId);
    if (it == threads.end()) return;
    finish = it->second;
    threads.erase(it);
  }
  std::unique_lock<std::mutex> lock(finish->lock);
  finish->ended.wait(lock, [&] { return finish->done; });
}
