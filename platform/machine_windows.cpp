// Process exit on Windows.
#include <windows.h>

#include "platform/machine.h"

namespace floodeval::platform {
// Like _exit on Linux: the process ends at once, with no exit handlers of
// the C runtime, no destructors and no library notifications, whatever
// the other threads are doing. What was written is already the system's.
[[noreturn]] void exit_process(int status) {
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  ::ExitProcess(static_cast<UINT>(status));
}

[[noreturn]] void abort_process() { exit_process(3); }

}  // namespace floodeval::platform
