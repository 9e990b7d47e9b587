// Threads of Windows; the wait and wake are WaitOnAddress and
// WakeByAddressSingle.
#include <windows.h>

#include <bit>
#include <new>

#include "platform/machine.h"
#include "platform/threads.h"

namespace floodeval::platform {
namespace {

std::atomic<bool> starts_refused{false};

// A thread of Linux starts with its creator's x87 control word, one of
// Windows with the system's default (53-bit precision): the creator's is
// handed over, so that any arithmetic on the pipeline's threads is that
// of the run.
static_assert(FLOODEVAL_HAS_FPU_CONTROL_WORD, "the Windows build is one for x86-64");

struct Start {
  void (*body)(void*);
  void* argument;
  std::uint16_t control_word;
};

DWORD WINAPI run_start(void* start) {
  const Start s = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  load_fpu_control_word(s.control_word);
  s.body(s.argument);
  return 0;
}

}  // namespace

bool start_thread(void (*body)(void*), void* argument) {
  if (starts_refused.load(std::memory_order_relaxed)) return false;
  // The thread's own record, which it frees; no exception leaves here.
  Start* start = new (std::nothrow) Start{body, argument, read_fpu_control_word()};
  if (start == nullptr) return false;
  // The pipeline's threads keep little on their stack.
  HANDLE thread = ::CreateThread(nullptr, 256 * 1024, run_start, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    delete start;
    return false;
  }
  ::CloseHandle(thread);  // detached: nobody waits for it
  return true;
}

void refuse_thread_starts(bool refuse) { starts_refused.store(refuse, std::memory_order_relaxed); }

int usable_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask)) return 1;
  const int count = std::popcount(static_cast<std::uint64_t>(process_mask));
  return count > 0 ? count : 1;
}

// Windows keeps no count of the threads running or ready that is cheap to
// read (only a walk of every process's threads gives it): not known, so
// the pipeline is weighed by the processors alone.
int runnable_threads() { return 0; }

// Windows has no fork: no child ever starts with a copy of this process,
// so there is nothing to run and nothing that could fail to register.
bool run_after_fork_in_child(void (*)()) { return true; }

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free,
              "the waited-on word is the atomic's own storage");

void wait_while_equal(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  // The word is compared again inside the call, so a change made before
  // the sleep starts is never slept through.
  ::WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&word), &seen, sizeof seen, INFINITE);
}

void wake_waiter(const std::atomic<std::uint32_t>& word) {
  ::WakeByAddressSingle(const_cast<std::atomic<std::uint32_t>*>(&word));
}

}  // namespace floodeval::platform
