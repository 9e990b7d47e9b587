// The processors and the process exit on Windows.
#include <windows.h>

#include "platform/machine.h"

namespace floodeval::platform {

int usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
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
