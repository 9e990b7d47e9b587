// The integer-divide trap as a vectored exception handler, process exit,
// and the sleeping and waking of the record layer's threads on Windows.
#include <windows.h>

#include "platform/machine.h"

namespace floodeval::platform {
namespace {

void (*divide_handler)() = nullptr;
PVOID installed_handler = nullptr;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if ((code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_INT_OVERFLOW) && divide_handler != nullptr) {
    divide_handler();  // does not return
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_integer_divide_trap(void (*handler)()) {
  if (!integer_division_traps()) return;
  divide_handler = handler;
  if (installed_handler == nullptr) installed_handler = ::AddVectoredExceptionHandler(1, on_exception);
}

void restore_integer_divide_trap() {
  if (installed_handler != nullptr) {
    ::RemoveVectoredExceptionHandler(installed_handler);
    installed_handler = nullptr;
  }
}

// Like _exit on Linux: the process ends at once, with no exit handlers of
// the C runtime, no destructors and no library notifications, whatever
// the other threads are doing. What was written is already the system's.
[[noreturn]] void exit_process(int status) {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  ::ExitProcess(static_cast<UINT>(status));
}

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
