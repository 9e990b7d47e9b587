// POSIX files under the record layer: byte-exact, no translation.
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace floodeval::platform {
namespace {

#ifdef __EMSCRIPTEN__
// Under node the standard streams are the node process's own, which the
// module's file system knows only as terminals: what stands behind one is
// asked of node. False when it is no regular file, or there is no node (the
// page).
EM_JS(int, node_regular_stream, (int stream, double* device, double* number), {
  try {
    if (typeof require !== 'function') return 0;
    const behind = require('fs').fstatSync(stream);
    if (!behind.isFile()) return 0;
    HEAPF64[device >> 3] = behind.dev;
    HEAPF64[number >> 3] = behind.ino;
    return 1;
  } catch (e) {
    return 0;
  }
});
#endif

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

WriteFailure classify_write_errno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EBADF:
      return WriteFailure::access_denied;
    default:  // ENOSPC, EDQUOT, EFBIG, EIO, EPIPE: the data did not get stored
      return WriteFailure::no_space;
  }
}

// A handle left non-blocking makes a transfer that cannot go on at once
// fail with EAGAIN: the handle is waited on instead, as a blocking one is.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void wait_until_ready(Handle handle, short events) {
  pollfd ready{handle, events, 0};
  while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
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

bool is_special(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

int one_way(FirstUse use) { return use == FirstUse::read ? O_RDONLY : O_WRONLY; }

}  // namespace

OpenResult open_existing(const std::string& name, FirstUse use) {
  struct stat st;
  const bool special = ::stat(name.c_str(), &st) == 0 && is_special(st.st_mode);
  OpenResult opened = open_with(name, special ? one_way(use) : O_RDWR);
  // The name may have come to stand for a special file since it was
  // looked at: what counts is what was opened.
  if (!special && opened.handle >= 0 && ::fstat(opened.handle, &st) == 0 && is_special(st.st_mode)) {
    ::close(opened.handle);
    opened = open_with(name, one_way(use));
  }
  return opened;
}

OpenResult create_file(const std::string& name) {
  return open_with(name, O_RDWR | O_CREAT | O_EXCL);
}

bool exists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

bool names_regular_file(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool lock_for(Handle handle, FirstUse use) {
  if (!is_regular_file(handle)) return true;
  int done;
  do {
    done = ::flock(handle, (use == FirstUse::read ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (done < 0 && errno == EINTR);
  return done == 0 || !would_block(errno);
}

ReadResult read_block(Handle handle, char* buffer, std::size_t size) {
  ReadResult result;
  while (result.count < size) {
    ReadResult piece = read_some(handle, buffer + result.count, size - result.count);
    result.count += piece.count;
    if (piece.refused || piece.end_of_file) {
      result.refused = piece.refused;
      result.end_of_file = piece.end_of_file;
      return result;
    }
  }
  return result;
}

ReadResult read_some(Handle handle, char* buffer, std::size_t size) {
  ReadResult result;
  for (;;) {
    ssize_t n = ::read(handle, buffer, size);
    if (n > 0) {
      result.count = static_cast<std::size_t>(n);
    } else if (n == 0) {
      result.end_of_file = true;
    } else if (errno == EINTR) {
      continue;
    } else if (would_block(errno)) {
      wait_until_ready(handle, POLLIN);
      continue;
    } else {
      result.refused = true;
    }
    return result;
  }
}

WriteFailure write_block(Handle handle, const char* bytes, std::size_t size, FaultInjection* faults) {
  return write_counted(handle, bytes, size, faults).failure;
}

WriteOutcome write_counted(Handle handle, const char* bytes, std::size_t size, FaultInjection* faults) {
  if (int error = injected_error(faults, Fault::write, handle)) return {classify_write_errno(error), 0};
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(handle, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (would_block(errno)) {
        wait_until_ready(handle, POLLOUT);
        continue;
      }
      return {classify_write_errno(errno), done};
    }
    if (n == 0) return {WriteFailure::short_write, done};
    done += static_cast<std::size_t>(n);
  }
  return {WriteFailure::none, done};
}

WriteFailure cut_back(Handle handle, std::size_t count) {
  if (count == 0) return WriteFailure::none;
  const off_t end = ::lseek(handle, 0, SEEK_CUR);
  if (end < 0) return classify_write_errno(errno);
  const off_t start = end - static_cast<off_t>(count);
  int done;
  do {
    done = ::ftruncate(handle, start);
  } while (done < 0 && errno == EINTR);
  if (done != 0 || ::lseek(handle, start, SEEK_SET) < 0) return classify_write_errno(errno);
  return WriteFailure::none;
}

WriteFailure cut_if_regular(Handle handle, std::int64_t position, FaultInjection* faults) {
  struct stat st;
  // A file that ends there already is left alone: cutting it would change
  // nothing in it, and some file systems take a cut to the start as the
  // sign of a rewrite and force all its blocks out when it is closed.
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= position) return WriteFailure::none;
  if (int error = injected_error(faults, Fault::cut, handle)) return classify_write_errno(error);
  int done;
  do {
    done = ::ftruncate(handle, static_cast<off_t>(position));
  } while (done < 0 && errno == EINTR);
  return done == 0 ? WriteFailure::none : classify_write_errno(errno);
}

bool is_regular_file(Handle handle) {
#ifdef __EMSCRIPTEN__
  double device;
  double number;
  if (handle <= 2) return node_regular_stream(handle, &device, &number) != 0;
#endif
  struct stat st;
  return ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

WriteFailure close_handle(Handle handle, FaultInjection* faults) {
  const int injected = injected_error(faults, Fault::close, handle);
  // Subtle: the handle is gone after a close that failed, EINTR included,
  // so it is never closed again. An interrupted close has still written.
  const int error = ::close(handle) == 0 || errno == EINTR ? injected : errno;
  return error == 0 ? WriteFailure::none : classify_write_errno(error);
}

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

PartialFile create_partial(const std::string& name) {
  if (name.find('\0') != std::string::npos) return {-1, OpenFailure::malformed};
  // The name belongs to the run that holds the lock on the file there: a
  // file is only ever removed or renamed by the run that holds it, so the
  // file locked is still the one at the name when it is looked at after
  // the lock. A few tries cover another run taking a leftover at the same
  // moment.
  for (int tries = 0; tries < 8; ++tries) {
    OpenResult made = open_with(name, O_RDWR | O_CREAT | O_EXCL);
    if (made.failure != OpenFailure::already_exists && made.failure != OpenFailure::none) return {-1, made.failure};
    const bool left_there = made.failure == OpenFailure::already_exists;
    if (left_there) {
      // Never through a link, and never a device or a FIFO, whose open
      // alone may do something.
      struct stat st;
      if (::lstat(name.c_str(), &st) != 0) continue;
      if (!S_ISREG(st.st_mode)) return {-1, OpenFailure::access_denied};
      made = open_with(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
      if (made.failure == OpenFailure::not_found) continue;  // gone, or changed for a link: looked at again
      if (made.failure != OpenFailure::none) return {-1, made.failure};
    }
    const Handle handle = made.handle;
    if (!is_regular_file(handle)) {
      ::close(handle);
      return {-1, OpenFailure::access_denied};
    }
    if (!lock_for(handle, FirstUse::write)) {
      ::close(handle);
      return {-1, OpenFailure::none, true};
    }
    if (identity_of(handle) != identity_of(name)) {
      ::close(handle);
      continue;
    }
    if (!left_there) return {handle};
    // Created afresh, so that it starts with the permissions a new file
    // gets.
    const bool removed = ::unlink(name.c_str()) == 0;
    ::close(handle);
    if (!removed) return {-1, classify_open_errno(errno)};
  }
  return {-1, OpenFailure::none, true};
}

bool copy_permissions(const std::string& model, Handle handle) {
  struct stat st;
  if (::stat(model.c_str(), &st) != 0) return false;
  int done;
  do {
    done = ::fchmod(handle, st.st_mode & 07777);
  } while (done < 0 && errno == EINTR);
  return done == 0;
}

WriteFailure flush_to_storage(Handle handle) {
  int done;
  do {
    done = ::fsync(handle);
  } while (done < 0 && errno == EINTR);
  // A file system that stores nothing later (or keeps no such promise)
  // has nothing to report.
  if (done == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) return WriteFailure::none;
  return classify_write_errno(errno);
}

bool replace_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// A name that does not exist yet: its directory resolved, and the last
// component appended as it stands.
std::optional<std::string> full_path_of_new_name(const std::string& name) {
  char resolved[PATH_MAX];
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

// The target of a symbolic link, as a name against the current directory.
std::optional<std::string> link_target(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
  char target[PATH_MAX];
  const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
  std::string resolved(target, static_cast<std::size_t>(n));
  if (resolved.front() == '/') return resolved;
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? resolved : name.substr(0, slash + 1) + resolved;
}

}  // namespace

std::optional<std::string> full_path(const std::string& name) {
  if (name.empty()) return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) != nullptr) return std::string(resolved);
  // A dangling link stands for its target; a chain of them is followed as
  // far as the system itself would follow it.
  std::string followed = name;
  for (int links = 0; links < 40; ++links) {
    std::optional<std::string> target = link_target(followed);
    if (!target) break;
    followed = std::move(*target);
  }
  return full_path_of_new_name(followed);
}

namespace {

FileIdentity identity_from(const struct stat& st) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  const auto number = static_cast<std::uint64_t>(st.st_ino);
  for (std::size_t i = 0; i < sizeof number; ++i) identity.file[i] = static_cast<unsigned char>(number >> (8 * i));
  return identity;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return std::nullopt;
  return identity_from(st);
}

std::optional<FileIdentity> identity_of(Handle handle) {
  struct stat st;
#ifdef __EMSCRIPTEN__
  double device;
  double number;
  if (handle <= 2) {
    if (!node_regular_stream(handle, &device, &number)) return std::nullopt;
    st.st_dev = static_cast<dev_t>(device);
    st.st_ino = static_cast<ino_t>(number);
    return identity_from(st);
  }
#endif
  if (::fstat(handle, &st) != 0) return std::nullopt;
  return identity_from(st);
}

bool same_existing_file(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> ia = identity_of(a);
  return ia && ia == identity_of(b);
}

std::optional<Handle> standard_stream_behind(const std::string& name, bool or_input) {
  struct stat named;
  if (::stat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
  // Standard input, output and error are handles 0, 1 and 2.
  for (Handle stream = or_input ? 0 : 1; stream <= 2; ++stream) {
    if (is_regular_file(stream) && identity_of(stream) == identity_from(named)) return stream;
  }
  return std::nullopt;
}

}  // namespace floodeval::platform
