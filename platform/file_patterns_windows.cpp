// Patterns and folders on Windows: FindFirstFileW, CreateDirectoryW, DeleteFileW. The
// system matches "*" and "?" in the last part of a name only, and a
// folder part with either matches nothing.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_patterns.h"
#include "platform/windows_common.h"

namespace floodeval::platform {
namespace {

// The names FindFirstFileW gives for the search, "." and ".." left out.
std::optional<std::vector<std::string>> found_names(const std::wstring& search) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(search.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // A search that ran and matched nothing gives an empty list; other errors give no list at all.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(windows::narrow(name));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  // Sorting follows the conversion by narrow, so the order is that of UTF-8 bytes, not UTF-16
  // units.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> expand_pattern(const std::string& pattern) {
  // For "runs\a*.dat" cut is 4 and folder becomes "runs\"; for "D:*.dat" folder is "D:"; with no
  // separator it stays empty.
  const std::size_t cut = pattern.find_last_of("/\\:");
  const std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  if (is_pattern(folder)) return {};
  const std::wstring search = windows::literal_path(pattern);
  if (search.empty()) return {};
  std::vector<std::string> names = found_names(search).value_or(std::vector<std::string>{});
  // FindFirstFileW gives "*" no special treatment for a leading dot, so such names are filtered
  // here, as glob does by itself.
  const bool dot_asked = pattern.size() > folder.size() && pattern[folder.size()] == '.';
  std::vector<std::string> matches;
  for (const std::string& name : names) {
    if (name.starts_with('.') && !dot_asked) continue;
    // The folder goes back as the caller typed it, not in the literal form used for the search.
    matches.push_back(folder + name);
  }
  return matches;
}

std::optional<std::vector<std::string>> folder_names(const std::string& folder) {
  std::wstring search = windows::literal_path(folder);
  if (search.empty()) return std::nullopt;
  const DWORD attributes = ::GetFileAttributesW(search.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::nullopt;
  // literal_path drops trailing separators from ordinary names, but keeps one already starting
  // with "\\?\" as it stands, so that may end in a backslash.
  if (!search.ends_with(L'\\')) search += L'\\';
  return found_names(search + L"*");
}

bool make_folder(const std::string& folder, std::string& reason) {
  const std::wstring path = windows::literal_path(folder);
  if (path.empty()) {
    reason = std::strerror(ENOENT);
    return false;
  }
  if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD error = ::GetLastError();
  // Asked after any failure, not just ERROR_ALREADY_EXISTS, and after error is saved, because this
  // call can replace the last error.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  // System errors are mapped to C library numbers so that strerror can word the reason; a missing
  // parent, ERROR_PATH_NOT_FOUND, becomes ENOENT, and unlisted errors stay EACCES.
  int number = EACCES;
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    number = ENOTDIR;
  } else if (windows::classify_open_error(error) == OpenFailure::not_found) {
    number = ENOENT;
  }
  reason = std::strerror(number);
  return false;
}

bool remove_file(const std::string& name) {
  const std::wstring path = windows::literal_path(name);
  if (path.empty()) return false;
  // GetLastError is consulted only once DeleteFileW has failed; a file already gone counts as
  // removed.
  return ::DeleteFileW(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace floodeval::platform
