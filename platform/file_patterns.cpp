// Patterns and folders on a POSIX system: glob(3), opendir(3), mkdir(2), unlink(2).
#include "platform/file_patterns.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

namespace floodeval::platform {

// Names are gathered in whatever order the system yields them, then sorted, so results do not
// depend on the order of directory entries. Making a folder and removing a file are judged by the
// state left behind: a folder already there or a file already gone counts as success.
std::vector<std::string> expand_pattern(const std::string& pattern) {
  std::vector<std::string> names;
  glob_t found{};
  if (::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
  }
  ::globfree(&found);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<std::string>> folder_names(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool make_folder(const std::string& folder, std::string& reason) {
  if (::mkdir(folder.c_str(), 0777) == 0) return true;
  // Saved before stat runs, since a failing stat would overwrite errno.
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // EEXIST gets this far only when stat found no folder under the name, so the reason reads as
  // ENOTDIR.
  reason = std::strerror(error == EEXIST ? ENOTDIR : error);
  return false;
}

bool remove_file(const std::string& name) { return ::unlink(name.c_str()) == 0 || errno == ENOENT; }

}  // namespace floodeval::platform
