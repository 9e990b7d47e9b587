// x87 control word, the SIGFPE trap for integer division, process exit.
// Only x86 has either of the first two.
#include "platform/machine.h"

#include <csignal>
#include <limits>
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

bool has_x87_extended() {
  return std::numeric_limits<long double>::digits == 64 &&
         std::numeric_limits<long double>::max_exponent == 16384;
}

#if FLOODEVAL_HAS_FPU_CONTROL_WORD
std::uint16_t read_fpu_control_word() {
  std::uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
void load_fpu_control_word(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#endif

bool integer_division_traps() {
#if defined(__x86_64__) || defined(__i386__)
  return true;
#else
  return false;
#endif
}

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

}  // namespace floodeval::platform
