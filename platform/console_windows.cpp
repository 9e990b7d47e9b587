// Standard input, output and error on Windows. They are read and written
// with the system's own calls (file_system_windows.cpp), never through the
// C runtime's streams, so no text mode stands between the program and its
// bytes: a carriage return is not doubled and Ctrl-Z does not end the
// input. Output is unbuffered.
#include <windows.h>

#include "platform/console.h"
#include "platform/windows_common.h"

namespace floodeval::platform {

bool standard_input_is_interactive() { return windows::is_console(::GetStdHandle(STD_INPUT_HANDLE)); }

bool standard_error_is_terminal() { return windows::is_console(::GetStdHandle(STD_ERROR_HANDLE)); }

void open_missing_standard_handles() {
  // A process may be started without some standard handle; the null
  // device stands in for it, so that the stop message and the reports go
  // nowhere rather than fail.
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD std_handle : which) {
    HANDLE h = ::GetStdHandle(std_handle);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    HANDLE null_device = ::CreateFileW(L"\\\\.\\NUL", std_handle == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) ::SetStdHandle(std_handle, null_device);
  }
}

}  // namespace floodeval::platform
