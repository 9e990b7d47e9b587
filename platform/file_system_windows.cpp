// Windows files under the record layer: byte-exact, no translation.
//
// Every name is opened through a literal full path ("\\?\C:\dir\name"),
// formed here against the current directory: the system then takes the
// last component as it stands, so that "./NUL", "com2.txt" or "rep.txt."
// are ordinary files, as they are on Linux, and not a device or another
// name. Only "." and ".." are resolved, and '/' separates folders as '\'
// does. A name that already starts with "\\?\" or "\\.\" is used as it
// stands: the user has named the object himself.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows_common.h"

namespace floodeval::platform {
namespace windows {

// From 3 on, one of our numbers is the system's handle itself: a kernel
// handle is a small positive multiple of 4, of which only the lower 32
// bits are significant (the system promises so to 32-bit processes). No
// table stands between them, so a process opens as many files as the
// system lets it, whatever its runs on other threads hold.
constexpr Handle first_file_handle = 3;

HANDLE native_handle(Handle handle) {
  switch (handle) {
    case 0: return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return ::GetStdHandle(STD_ERROR_HANDLE);
    default: break;
  }
  if (handle < first_file_handle) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

bool is_console(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  UINT code_page = CP_UTF8;
  int length = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    code_page = CP_ACP;
    length = ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  }
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size, result.data(), length);
  return result;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

}  // namespace windows

namespace {

using windows::native_handle;

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_drive(std::wstring_view text) {
  return text.size() >= 2 && text[1] == L':' &&
         ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
}

std::wstring current_directory() {
  DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(size, L'\0');
  dir.resize(::GetCurrentDirectoryW(size, dir.data()));
  return dir;
}

// The current directory of another drive, which the system keeps for
// names like "D:deck.dat".
std::wstring current_directory_of(wchar_t drive) {
  const wchar_t name[] = {drive, L':', L'\0'};
  DWORD size = ::GetFullPathNameW(name, 0, nullptr, nullptr);
  std::wstring dir(size, L'\0');
  dir.resize(::GetFullPathNameW(name, size, dir.data(), nullptr));
  return dir;
}

// Appends the components of `rest` to `path` (a root without a trailing
// separator, or a root and folders), resolving "." and "..", which never
// climb above `root_size`.
void append_components(std::wstring& path, std::size_t root_size, std::wstring_view rest) {
  std::size_t at = 0;
  while (at <= rest.size()) {
    std::size_t end = at;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::wstring_view part = rest.substr(at, end - at);
    if (part == L"..") {
      std::size_t cut = path.find_last_of(L'\\');
      path.resize(cut == std::wstring::npos || cut < root_size ? root_size : cut);
    } else if (!part.empty() && part != L".") {
      path.push_back(L'\\');
      path.append(part);
    }
    at = end + 1;
  }
}

// Where the root of a literal path ends: after "\\?\C:", or after the
// server and the share of "\\?\UNC\server\share".
std::size_t root_size(std::wstring_view path) {
  const bool share = starts_with(path, L"\\\\?\\UNC\\");
  std::size_t at = share ? 8 : 4;
  for (int part = share ? 2 : 1; part > 0; --part) {
    while (at < path.size() && path[at] != L'\\') ++at;
    if (part > 1 && at < path.size()) ++at;
  }
  return at;
}

std::wstring literal_path(std::wstring_view name);

// A relative name in a folder given as the system gives it (a current
// directory, which may itself be literal already).
std::wstring in_folder(const std::wstring& folder, std::wstring_view rest) {
  std::wstring path = literal_path(folder);
  const std::size_t root = root_size(path);
  while (path.size() > root && path.back() == L'\\') path.pop_back();
  append_components(path, root, rest);
  return path;
}

// The literal full path of a name; empty when the name cannot be one
// (it holds a NUL).
std::wstring literal_path(std::wstring_view name) {
  if (name.find(L'\0') != std::wstring_view::npos) return {};
  if (starts_with(name, L"\\\\?\\") || starts_with(name, L"\\\\.\\")) return std::wstring(name);
  std::wstring path;
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    // \\server\share\rest: the server and the share are the root.
    path = L"\\\\?\\UNC";
    std::size_t at = 2;
    for (int part = 0; part < 2; ++part) {
      std::size_t end = at;
      while (end < name.size() && !is_separator(name[end])) ++end;
      path.push_back(L'\\');
      path.append(name.substr(at, end - at));
      at = end < name.size() ? end + 1 : end;
    }
    append_components(path, path.size(), name.substr(at));
    return path;
  }
  if (is_drive(name) && name.size() >= 3 && is_separator(name[2])) {
    path = L"\\\\?\\";
    path.append(name.substr(0, 2));
    append_components(path, path.size(), name.substr(3));
    return path;
  }
  if (is_drive(name)) return in_folder(current_directory_of(name[0]), name.substr(2));
  if (!name.empty() && is_separator(name[0])) {
    // A name from the root of the current directory's drive or share.
    path = literal_path(current_directory());
    path.resize(root_size(path));
    append_components(path, path.size(), name);
    return path;
  }
  return in_folder(current_directory(), name);
}

using windows::literal_path;

using windows::classify_open_error;

OpenResult open_with(const std::wstring& path, DWORD access, DWORD disposition) {
  if (path.empty()) return {-1, OpenFailure::malformed};
  // Others may read, write and remove the file meanwhile, as on Linux;
  // other runs are kept off by lock_for.
  HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {-1, classify_open_error(::GetLastError())};
  const Handle handle = windows::hand_out(h);
  if (handle < 0) {
    ::CloseHandle(h);
    return {-1, OpenFailure::no_handle_left};
  }
  return {handle, OpenFailure::none};
}

// Opens a file, a folder or a device without any access: enough to ask
// about it.
HANDLE open_for_query(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

WriteFailure classify_write_error(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_INVALID_HANDLE:
    case ERROR_WRITE_PROTECT:
      return WriteFailure::access_denied;
    default:  // a full disk, a closed pipe, a device error: the data did not get stored
      return WriteFailure::no_space;
  }
}

// The faults a test injects come as error numbers of the C library, which
// the seam speaks on every system.
WriteFailure injected_failure(int error) {
  return error == EACCES || error == EPERM || error == EBADF ? WriteFailure::access_denied
                                                              : WriteFailure::no_space;
}

// True at the end of the data: a file's end, or a pipe whose writer is gone.
bool is_end_of_data(DWORD error) { return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE; }

constexpr DWORD largest_request = 1u << 30;

DWORD request_size(std::size_t size) {
  return size > largest_request ? largest_request : static_cast<DWORD>(size);
}

}  // namespace

namespace windows {

OpenFailure classify_open_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return OpenFailure::not_found;
    case ERROR_TOO_MANY_OPEN_FILES:
      return OpenFailure::no_handle_left;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return OpenFailure::already_exists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_DIRECTORY:
      return OpenFailure::malformed;
    default:  // access denied, sharing and lock violations, write protection
      return OpenFailure::access_denied;
  }
}

std::wstring literal_path(const std::string& name) { return platform::literal_path(wide(name)); }

Handle hand_out(HANDLE h) {
  const auto value = reinterpret_cast<std::intptr_t>(h);
  if (value < first_file_handle || value > std::numeric_limits<Handle>::max()) return -1;
  return static_cast<Handle>(value);
}

HANDLE take_back(Handle handle) { return handle < first_file_handle ? INVALID_HANDLE_VALUE : native_handle(handle); }

}  // namespace windows

OpenResult open_existing(const std::string& name, FirstUse use) {
  const std::wstring path = literal_path(name);
  // A pipe or a device is opened in the direction of its first use only;
  // a file on a disk for reading and writing.
  bool on_disk = true;
  if (HANDLE query = path.empty() ? INVALID_HANDLE_VALUE : open_for_query(path); query != INVALID_HANDLE_VALUE) {
    on_disk = ::GetFileType(query) == FILE_TYPE_DISK;
    ::CloseHandle(query);
  }
  const DWORD access = on_disk ? GENERIC_READ | GENERIC_WRITE : use == FirstUse::read ? GENERIC_READ : GENERIC_WRITE;
  return open_with(path, access, OPEN_EXISTING);
}

OpenResult create_file(const std::string& name) {
  return open_with(literal_path(name), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
}

bool names_regular_file(const std::string& name) {
  const std::wstring path = literal_path(name);
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool exists(const std::string& name) {
  const std::wstring path = literal_path(name);
  if (path.empty()) return false;
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // A device ("\\.\NUL") has no attributes, but it opens.
  HANDLE h = open_for_query(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

bool lock_for(Handle handle, FirstUse use) {
  HANDLE h = native_handle(handle);
  if (::GetFileType(h) != FILE_TYPE_DISK) return true;
  // The whole file, however long it grows. A lock this handle holds
  // already is given up first, so that a second call changes the kind of
  // lock, as it does on Linux (not at once there either).
  OVERLAPPED from_start{};
  (void)::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &from_start);
  const DWORD how = (use == FirstUse::read ? 0 : LOCKFILE_EXCLUSIVE_LOCK) | LOCKFILE_FAIL_IMMEDIATELY;
  if (::LockFileEx(h, how, 0, MAXDWORD, MAXDWORD, &from_start)) return true;
  const DWORD error = ::GetLastError();
  return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
}

ReadResult read_block(Handle handle, char* buffer, std::size_t size) {
  ReadResult result;
  HANDLE h = native_handle(handle);
  while (result.count < size) {
    DWORD n = 0;
    if (!::ReadFile(h, buffer + result.count, request_size(size - result.count), &n, nullptr)) {
      const DWORD error = ::GetLastError();
      (is_end_of_data(error) ? result.end_of_file : result.refused) = true;
      return result;
    }
    if (n == 0) {
      result.end_of_file = true;
      return result;
    }
    result.count += n;
  }
  return result;
}

ReadResult read_some(Handle handle, char* buffer, std::size_t size) {
  ReadResult result;
  HANDLE h = native_handle(handle);
  if (windows::is_console(h)) {
    // A console typed at is read as UTF-16 and handed on as UTF-8, so
    // that a file name in any script arrives as it was typed: three bytes
    // at most for each unit.
    wchar_t typed[1024];
    DWORD n = 0;
    if (!::ReadConsoleW(h, typed, static_cast<DWORD>(std::min<std::size_t>(size / 3, 1024)), &n, nullptr)) {
      result.refused = true;
      return result;
    }
    const std::string bytes = windows::narrow(std::wstring_view(typed, n));
    result.count = bytes.copy(buffer, bytes.size());
    result.end_of_file = result.count == 0;
    return result;
  }
  DWORD n = 0;
  if (!::ReadFile(h, buffer, request_size(size), &n, nullptr)) {
    (is_end_of_data(::GetLastError()) ? result.end_of_file : result.refused) = true;
  } else if (n == 0) {
    result.end_of_file = true;
  } else {
    result.count = n;
  }
  return result;
}

WriteFailure write_block(Handle handle, const char* bytes, std::size_t size, FaultInjection* faults) {
  return write_counted(handle, bytes, size, faults).failure;
}

WriteOutcome write_counted(Handle handle, const char* bytes, std::size_t size, FaultInjection* faults) {
  if (int error = injected_error(faults, Fault::write, handle)) return {injected_failure(error), 0};
  HANDLE h = native_handle(handle);
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!::WriteFile(h, bytes + done, request_size(size - done), &n, nullptr)) {
      return {classify_write_error(::GetLastError()), done};
    }
    if (n == 0) return {WriteFailure::short_write, done};
    done += n;
  }
  return {WriteFailure::none, done};
}

WriteFailure cut_back(Handle handle, std::size_t count) {
  if (count == 0) return WriteFailure::none;
  HANDLE h = native_handle(handle);
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(count);
  if (!::SetFilePointerEx(h, back, nullptr, FILE_CURRENT) || !::SetEndOfFile(h)) {
    return classify_write_error(::GetLastError());
  }
  return WriteFailure::none;
}

WriteFailure cut_if_regular(Handle handle, std::int64_t position, FaultInjection* faults) {
  HANDLE h = native_handle(handle);
  LARGE_INTEGER size;
  // As on Linux: a file that ends there already is left alone, and the
  // file position stays where it was.
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size) || size.QuadPart <= position) {
    return WriteFailure::none;
  }
  if (int error = injected_error(faults, Fault::cut, handle)) return injected_failure(error);
  LARGE_INTEGER here;
  LARGE_INTEGER cut;
  cut.QuadPart = position;
  if (!::SetFilePointerEx(h, LARGE_INTEGER{}, &here, FILE_CURRENT)) return classify_write_error(::GetLastError());
  const bool done = ::SetFilePointerEx(h, cut, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
  const DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
  (void)::SetFilePointerEx(h, here, nullptr, FILE_BEGIN);
  return done ? WriteFailure::none : classify_write_error(error);
}

bool is_regular_file(Handle handle) {
  HANDLE h = native_handle(handle);
  FILE_BASIC_INFO basic;
  return ::GetFileType(h) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

WriteFailure close_handle(Handle handle, FaultInjection* faults) {
  // The handle is gone after a close, failed or not.
  HANDLE h = windows::take_back(handle);
  if (h == INVALID_HANDLE_VALUE) return WriteFailure::access_denied;
  const int injected = injected_error(faults, Fault::close, handle);
  const bool closed = ::CloseHandle(h) != 0;
  if (!closed) return classify_write_error(::GetLastError());
  return injected != 0 ? injected_failure(injected) : WriteFailure::none;
}

// A reader that has gone and a full disk are failed writes on Windows
// already: no signal ends the process.
void ignore_write_signals() {}

namespace {

// Opens a partial file: made new, or the one at the name, never through
// a link (a reparse point). DELETE lets a leftover be removed.
HANDLE open_partial(const std::wstring& path, DWORD disposition) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool is_plain_file(HANDLE h) {
  FILE_BASIC_INFO basic;
  return ::GetFileType(h) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

PartialFile create_partial(const std::string& name) {
  const std::wstring path = literal_path(name);
  if (path.empty()) return {-1, OpenFailure::malformed};
  // As on Linux: the name belongs to the run that holds the lock on the
  // file there, which alone removes or renames it.
  for (int tries = 0; tries < 8; ++tries) {
    bool left_there = false;
    HANDLE h = open_partial(path, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return {-1, classify_open_error(error)};
      left_there = true;
      h = open_partial(path, OPEN_EXISTING);
      if (h == INVALID_HANDLE_VALUE) {
        const OpenFailure failure = classify_open_error(::GetLastError());
        if (failure == OpenFailure::not_found) continue;
        return {-1, failure};
      }
    }
    if (!is_plain_file(h)) {
      ::CloseHandle(h);
      return {-1, OpenFailure::access_denied};
    }
    const Handle handle = windows::hand_out(h);
    if (handle < 0) {
      ::CloseHandle(h);
      return {-1, OpenFailure::no_handle_left};
    }
    if (!lock_for(handle, FirstUse::write)) {
      (void)close_handle(handle);
      return {-1, OpenFailure::none, true};
    }
    if (identity_of(handle) != identity_of(name)) {
      (void)close_handle(handle);
      continue;
    }
    if (!left_there) return {handle};
    // A leftover goes when its handle closes; a new file is made then.
    FILE_DISPOSITION_INFO remove{TRUE};
    const bool removed = ::SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove) != 0;
    const DWORD error = ::GetLastError();
    (void)close_handle(handle);
    if (!removed) return {-1, classify_open_error(error)};
  }
  return {-1, OpenFailure::none, true};
}

bool copy_permissions(const std::string& model, Handle handle) {
  const std::wstring path = literal_path(model);
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A file that could be written is not read-only; what else marks it
  // (hidden, system, archive, not indexed) is kept.
  constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (attributes & kept) != 0 ? attributes & kept : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(native_handle(handle), FileBasicInfo, &basic, sizeof basic) != 0;
}

WriteFailure flush_to_storage(Handle handle) {
  if (::FlushFileBuffers(native_handle(handle))) return WriteFailure::none;
  return classify_write_error(::GetLastError());
}

bool replace_file(const std::string& from, const std::string& to) {
  const std::wstring source = literal_path(from);
  const std::wstring target = literal_path(to);
  return !source.empty() && !target.empty() &&
         ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::optional<std::string> full_path(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::wstring path = literal_path(name);
  if (path.empty()) return std::nullopt;
  // Like the Linux side: the folder must exist, and the last component
  // must be a name.
  const std::size_t cut = path.find_last_of(L'\\');
  std::wstring_view last = std::wstring_view(path).substr(cut + 1);
  if (last.empty() || last == L"." || last == L"..") return std::nullopt;
  const std::wstring folder = path.substr(0, cut);
  const DWORD attributes = ::GetFileAttributesW((folder.back() == L':' ? folder + L'\\' : folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::nullopt;
  return windows::narrow(path);
}

namespace {

// The volume and the file's identifier on it, which name one file
// whatever the path to it; the index of `stat` is always 0 here and
// tells nothing. The identifier is asked for in its long form, which
// every file system has, and which a handle handed down by the parent
// gives too.
std::optional<FileIdentity> identity_behind(HANDLE h) {
  FILE_ID_INFO id{};
  if (!::GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) return std::nullopt;
  FileIdentity identity;
  identity.device = id.VolumeSerialNumber;
  static_assert(sizeof id.FileId.Identifier == sizeof identity.file);
  std::memcpy(identity.file.data(), id.FileId.Identifier, sizeof id.FileId.Identifier);
  return identity;
}

bool is_directory(HANDLE h) {
  FILE_BASIC_INFO basic;
  return ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& name) {
  const std::wstring path = literal_path(name);
  if (path.empty()) return std::nullopt;
  HANDLE h = open_for_query(path);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identity_behind(h);
  ::CloseHandle(h);
  return identity;
}

std::optional<FileIdentity> identity_of(Handle handle) { return identity_behind(native_handle(handle)); }

bool same_existing_file(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> ia = identity_of(a);
  return ia && ia == identity_of(b);
}

std::optional<Handle> standard_stream_behind(const std::string& name, bool or_input) {
  const std::wstring path = literal_path(name);
  if (path.empty()) return std::nullopt;
  HANDLE query = open_for_query(path);
  if (query == INVALID_HANDLE_VALUE) return std::nullopt;
  const bool directory = is_directory(query);
  const std::optional<FileIdentity> named = identity_behind(query);
  ::CloseHandle(query);
  if (!named || directory) return std::nullopt;
  for (Handle stream = or_input ? 0 : 1; stream <= 2; ++stream) {
    HANDLE h = native_handle(stream);
    if (::GetFileType(h) == FILE_TYPE_DISK && identity_behind(h) == named) return stream;
  }
  return std::nullopt;
}

}  // namespace floodeval::platform
