// What the record layer's pipeline needs of the operating system: threads,
// the processors the process may run on, and sleeping and waking on a
// word. Built only where the program is built with threads; nothing but
// the pipeline includes it.
#pragma once

#include <atomic>
#include <cstdint>

namespace floodeval::platform {

// Starts `body(argument)` on a detached thread of its own; false when the
// system refuses one (no memory for its stack, no process left).
bool start_thread(void (*body)(void*), void* argument);

// A seam for tests: while set, every start_thread fails as if refused.
void refuse_thread_starts(bool refuse);

// The number of processors in the process's affinity mask (1 when it
// cannot be read).
int usable_processors();

// The threads of the whole system that are running or ready to run at
// this moment, the caller included (0 when it cannot be known).
int runnable_threads();

// Runs `in_child` in the child after a fork; false when it cannot be
// registered.
bool run_after_fork_in_child(void (*in_child)());

// Sleeps while `word` still holds `seen`; may also return early, so the
// caller looks again. wake_waiter wakes one thread sleeping on `word`.
void wait_while_equal(const std::atomic<std::uint32_t>& word, std::uint32_t seen);
void wake_waiter(const std::atomic<std::uint32_t>& word);

}  // namespace floodeval::platform
