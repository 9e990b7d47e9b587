// Standard input, output and error on Windows. They are read and written
// with the system's own calls, never through the C runtime's streams, so
// no text mode stands between the program and its bytes: a carriage
// return is not doubled and Ctrl-Z does not end the input. Output is
// unbuffered. A console typed at is read as UTF-16 and handed on as
// UTF-8, so that a file name in any script arrives as it was typed.
#include <windows.h>

#include "platform/console.h"
#include "platform/console_input.h"
#include "platform/windows_common.h"

namespace floodeval::platform {
namespace {

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

}  // namespace

detail::StandardInputRead detail::read_standard_input(char* buffer, std::size_t size) {
  HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
  if (is_console(h)) {
    // Three bytes of UTF-8 at most for each UTF-16 unit.
    wchar_t typed[1024];
    const DWORD room = static_cast<DWORD>(std::min<std::size_t>(size / 3, 1024));
    DWORD n = 0;
    if (!::ReadConsoleW(h, typed, room, &n, nullptr)) return {0, true};
    const std::string bytes = windows::narrow(std::wstring_view(typed, n));
    bytes.copy(buffer, bytes.size());
    return {bytes.size(), false};
  }
  DWORD n = 0;
  if (!::ReadFile(h, buffer, static_cast<DWORD>(size), &n, nullptr)) {
    const DWORD error = ::GetLastError();
    return {0, error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF};
  }
  return {n, false};
}

bool standard_input_is_interactive() { return is_console(::GetStdHandle(STD_INPUT_HANDLE)); }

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

WriteFailure write_all(Handle handle, const char* bytes, std::size_t size) {
  return write_block(handle, bytes, size);
}

}  // namespace floodeval::platform
