// Threads of a POSIX system; the wait and wake are Linux's futex.
#include "platform/threads.h"

#include <linux/futex.h>
#include <cstdio>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace floodeval::platform {
namespace {

std::atomic<bool> starts_refused{false};

struct Start {
  void (*body)(void*);
  void* argument;
};

void* run_start(void* start) {
  const Start s = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  s.body(s.argument);
  return nullptr;
}

}  // namespace

bool start_thread(void (*body)(void*), void* argument) {
  if (starts_refused.load(std::memory_order_relaxed)) return false;
  // The thread's own record, which it frees; no exception leaves here.
  Start* start = new (std::nothrow) Start{body, argument};
  if (start == nullptr) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return false;
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // The pipeline's threads keep little on their stack.
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, run_start, start) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) delete start;
  return started;
}

void refuse_thread_starts(bool refuse) { starts_refused.store(refuse, std::memory_order_relaxed); }

int usable_processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

int runnable_threads() {
  // The fourth field of /proc/loadavg: running/existing.
  FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return 0;
  double ignored[3];
  int running = 0;
  if (std::fscanf(file, "%lf %lf %lf %d/", &ignored[0], &ignored[1], &ignored[2], &running) != 4) running = 0;
  std::fclose(file);
  return running;
}

bool run_after_fork_in_child(void (*in_child)()) { return pthread_atfork(nullptr, nullptr, in_child) == 0; }

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word is the atomic's own storage");

void wait_while_equal(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  // The word is compared again inside the system call, so a change made
  // before the sleep starts is never slept through.
  syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
          nullptr, 0);
}

void wake_waiter(const std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
          nullptr, 0);
}

}  // namespace floodeval::platform
