// The read-only file on Windows: opened through the literal full path
// with read access only, so "com2.dat" in a folder is a file and a name in
// any script is found; the bytes come as they stand. The reasons are
// worded as the C library words them, as on Linux.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

}  // namespace

ReadOnlyFile ReadOnlyFile::standard_input() { return ReadOnlyFile(0, false); }

ReadOnlyFile ReadOnlyFile::open(const std::string& name) {
  ReadOnlyFile file(-1, false);
  const std::wstring path = windows::literal_path(name);
  if (path.empty()) {
    file.reason_ = std::strerror(ENOENT);
    return file;
  }
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder is refused as access denied; Linux says what it is.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      file.reason_ = std::strerror(EISDIR);
    } else {
      file.reason_ = std::strerror(error_number(error));
    }
    return file;
  }
  const Handle handle = windows::hand_out(h);
  if (handle < 0) {
    ::CloseHandle(h);
    file.reason_ = std::strerror(EMFILE);
    return file;
  }
  file.handle_ = handle;
  file.owned_ = true;
  return file;
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_), ended_(other.ended_), reason_(std::move(other.reason_)) {
  other.owned_ = false;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (owned_) ::CloseHandle(windows::take_back(handle_));
}

// read_some takes a console as it is typed (UTF-16, handed on as UTF-8).
ReadResult ReadOnlyFile::read(char* buffer, std::size_t size) {
  ReadResult result;
  while (!ended_ && result.count < size) {
    const ReadResult r = read_some(handle_, buffer + result.count, size - result.count);
    if (r.refused) reason_ = std::strerror(error_number(::GetLastError()));
    result.count += r.count;
    if (r.refused || r.end_of_file) ended_ = true;
  }
  result.end_of_file = ended_;
  return result;
}

}  // namespace floodeval::platform
