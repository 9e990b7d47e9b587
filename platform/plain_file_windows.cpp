// The exports' files on Windows: created or emptied through the literal
// full path, so that a name in any script or one like a device's is an
// ordinary file, and written byte for byte.
#include <windows.h>

#include "platform/plain_file.h"
#include "platform/windows_common.h"

namespace floodeval::platform {

Handle create_plain_file(const std::string& name) {
  const std::wstring path = windows::literal_path(name);
  if (path.empty()) return -1;
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const Handle handle = windows::hand_out(h);
  if (handle < 0) ::CloseHandle(h);
  return handle;
}

bool write_plain(Handle handle, const char* bytes, std::size_t size) {
  HANDLE h = windows::native_handle(handle);
  while (size > 0) {
    // One request at a time of at most 1 GiB.
    const DWORD piece = size < (std::size_t{1} << 30) ? static_cast<DWORD>(size) : DWORD{1} << 30;
    DWORD n = 0;
    if (!::WriteFile(h, bytes, piece, &n, nullptr) || n == 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

// The handle is gone after a close, failed or not.
bool close_plain(Handle handle) {
  HANDLE h = windows::take_back(handle);
  return h != INVALID_HANDLE_VALUE && ::CloseHandle(h) != 0;
}

}  // namespace floodeval::platform
