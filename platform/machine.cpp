// The processors and the process exit on a POSIX system.
#include "platform/machine.h"

#include <cstdlib>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif

namespace floodeval::platform {

int usable_processors() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

[[noreturn]] void exit_process(int status) { ::_exit(status); }

[[noreturn]] void abort_process() { std::abort(); }

}  // namespace floodeval::platform
