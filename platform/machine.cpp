// The SIGFPE trap for integer division (x86 only), process exit, and the
// futex under the record layer's threads.
#include "platform/machine.h"

#include <csignal>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace floodeval::platform {
namespace {
void (*divide_handler)() = nullptr;
struct sigaction previous_action;
bool trap_installed = false;

void on_sigfpe(int, siginfo_t* info, void*) {
  if (info != nullptr && (info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF) &&
      divide_handler != nullptr) {
    divide_handler();
  }
  // Not ours: fall back to the default action, which ends the process.
  ::signal(SIGFPE, SIG_DFL);
  ::raise(SIGFPE);
}
}  // namespace

void install_integer_divide_trap(void (*handler)()) {
  if (!integer_division_traps()) return;
  divide_handler = handler;
  struct sigaction action {};
  action.sa_sigaction = on_sigfpe;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  trap_installed = ::sigaction(SIGFPE, &action, &previous_action) == 0;
}

void restore_integer_divide_trap() {
  if (trap_installed) {
    ::sigaction(SIGFPE, &previous_action, nullptr);
    trap_installed = false;
  }
}

[[noreturn]] void exit_process(int status) { ::_exit(status); }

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
