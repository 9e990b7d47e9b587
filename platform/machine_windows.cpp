// The integer-divide trap as a vectored exception handler, and process
// exit, on Windows.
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

[[noreturn]] void abort_process() { exit_process(3); }

}  // namespace floodeval::platform
