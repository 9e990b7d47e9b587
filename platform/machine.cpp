// The SIGFPE trap for integer division (x86 only) and process exit.
#include "platform/machine.h"

#include <csignal>
#include <cstdlib>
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

[[noreturn]] void abort_process() { std::abort(); }

}  // namespace floodeval::platform
