// The whole-file read on Windows: opened through the literal full path
// with read access only, so "com2.dat" in a folder is a file and a name in
// any script is found; the bytes come as they stand. The reasons are
// worded as the C library words them, as on Linux.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/read_only_file.h"
#include "platform/windows_common.h"

namespace floodeval::platform {
namespace {

// The C library's number for a refused open, so that the reason reads as
// it does on Linux.
int error_number(DWORD error) {
  switch (windows::classify_open_error(error)) {
    case OpenFailure::not_found: return ENOENT;
    case OpenFailure::no_handle_left: return EMFILE;
    case OpenFailure::malformed: return EINVAL;
    default: return EACCES;
  }
}

ReadOnlyFile refused(int error) {
  ReadOnlyFile f;
  f.reason = std::strerror(error);
  return f;
}

// Everything up to the end of the data, or the refusal. read_some takes
// a console as it is typed (UTF-16, handed on as UTF-8).
ReadOnlyFile read_to_end(Handle handle) {
  ReadOnlyFile f;
  char block[65536];
  for (;;) {
    const ReadResult r = read_some(handle, block, sizeof block);
    if (r.refused) return refused(error_number(::GetLastError()));
    f.bytes.append(block, r.count);
    if (r.end_of_file) break;
  }
  f.ok = true;
  return f;
}

// One of our handles for reading only, or -1 with the C library's error
// number in `error`.
Handle open_for_reading(const std::string& name, int& error) {
  const std::wstring path = windows::literal_path(name);
  if (path.empty()) {
    error = ENOENT;
    return -1;
  }
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD failure = ::GetLastError();
    // A folder is refused as access denied; Linux says what it is.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    } else {
      error = error_number(failure);
    }
    return -1;
  }
  const Handle handle = windows::hand_out(h);
  if (handle < 0) {
    ::CloseHandle(h);
    error = EMFILE;
  }
  return handle;
}

}  // namespace

ReadOnlyFile read_standard_input() { return read_to_end(0); }

ReadOnlyFile read_whole_file(const std::string& name) {
  int error = 0;
  const Handle handle = open_for_reading(name, error);
  if (handle < 0) return refused(error);
  ReadOnlyFile f = read_to_end(handle);
  ::CloseHandle(windows::take_back(handle));
  return f;
}

ReadOnlyStream::~ReadOnlyStream() {
  if (handle_ >= 0) ::CloseHandle(windows::take_back(handle_));
}

bool ReadOnlyStream::open(const std::string& name) {
  int error = 0;
  handle_ = open_for_reading(name, error);
  if (handle_ < 0) reason_ = std::strerror(error);
  return handle_ >= 0;
}

long ReadOnlyStream::read(char* buffer, std::size_t size) {
  const ReadResult r = read_some(handle_, buffer, size);
  if (r.refused) {
    reason_ = std::strerror(error_number(::GetLastError()));
    return -1;
  }
  return static_cast<long>(r.count);
}

}  // namespace floodeval::platform
