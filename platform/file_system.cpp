// POSIX files under the record layer: byte-exact, no translation.
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace floodeval::platform {
namespace {

OpenFailure classify_open_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
      return OpenFailure::not_found;
    case EMFILE:
    case ENFILE:
      return OpenFailure::no_handle_left;
    case EEXIST:
      return OpenFailure::already_exists;
    case ENAMETOOLONG:
    case EINVAL:
      return OpenFailure::malformed;
    default:  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY, EBUSY and the rest
      return OpenFailure::access_denied;
  }
}

OpenResult open_with(const std::string& name, int flags) {
  if (name.find('\0') != std::string::npos) return {-1, OpenFailure::malformed};
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, classify_open_errno(errno)};
  return {fd, OpenFailure::none};
}

}  // namespace

OpenResult open_existing(const std::string& name) { return open_with(name, O_RDWR); }

OpenResult create_file(const std::string& name) {
  return open_with(name, O_RDWR | O_CREAT | O_EXCL);
}

bool exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

ReadResult read_block(Handle handle, char* buffer, std::size_t size) {
  ReadResult result;
  while (result.count < size) {
    ssize_t n = ::read(handle, buffer + result.count, size - result.count);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.refused = true;
      return result;
    }
    if (n == 0) {
      result.end_of_file = true;
      return result;
    }
    result.count += static_cast<std::size_t>(n);
  }
  return result;
}

ReadResult read_some(Handle handle, char* buffer, std::size_t size) {
  ReadResult result;
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    result.refused = true;
  } else if (n == 0) {
    result.end_of_file = true;
  } else {
    result.count = static_cast<std::size_t>(n);
  }
  return result;
}

WriteFailure write_block(Handle handle, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(handle, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      switch (errno) {
        case EACCES:
        case EPERM:
        case EBADF:
          return WriteFailure::access_denied;
        default:  // ENOSPC, EDQUOT, EFBIG, EIO: the data did not get stored
          return WriteFailure::no_space;
      }
    }
    if (n == 0) return WriteFailure::short_write;
    done += static_cast<std::size_t>(n);
  }
  return WriteFailure::none;
}

void cut_if_regular(Handle handle, std::int64_t position) {
  struct stat st;
  // A file that ends there already is left alone: cutting it would change
  // nothing in it, and some file systems take a cut to the start as the
  // sign of a rewrite and force all its blocks out when it is closed.
  if (::fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > position) {
    (void)::ftruncate(handle, static_cast<off_t>(position));
  }
}

bool is_regular_file(Handle handle) {
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

void close_handle(Handle handle) { (void)::close(handle); }

std::optional<std::string> full_path(const std::string& name) {
  if (name.empty()) return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) != nullptr) return std::string(resolved);
  // A name that does not exist yet: resolve its directory and append the
  // last component as it stands.
  std::string_view whole = name;
  std::size_t slash = whole.find_last_of('/');
  std::string_view dir_part = slash == std::string_view::npos ? std::string_view(".")
                              : slash == 0                    ? std::string_view("/")
                                                              : whole.substr(0, slash);
  std::string dir(dir_part);
  std::string_view last = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  if (::realpath(dir.c_str(), resolved) == nullptr) return std::nullopt;
  std::string path(resolved);
  if (path.back() != '/') path.push_back('/');
  path.append(last);
  return path;
}

bool same_existing_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace floodeval::platform
