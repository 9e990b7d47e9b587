#include "platform/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the C library lacks a flag, it has nothing to ask for: no line-end
// translation to turn off, no descriptor inherited by a child.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

namespace floodeval::platform {
namespace {

ReadOnlyFile refused(int error) {
  ReadOnlyFile f;
  f.reason = std::strerror(error);
  return f;
}

// Everything up to the end of the data, or the refusal.
ReadOnlyFile read_to_end(int fd) {
  ReadOnlyFile f;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused(errno);
    if (n == 0) break;
    f.bytes.append(block, static_cast<std::size_t>(n));
  }
  f.ok = true;
  return f;
}

// A descriptor for reading only, or -1 with errno set; a folder is
// refused as what it is.
int open_for_reading(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

}  // namespace

ReadOnlyFile read_standard_input() { return read_to_end(0); }

ReadOnlyFile read_whole_file(const std::string& name) {
  const int fd = open_for_reading(name);
  if (fd < 0) return refused(errno);
  ReadOnlyFile f = read_to_end(fd);
  ::close(fd);
  return f;
}

ReadOnlyStream::~ReadOnlyStream() {
  if (handle_ >= 0) ::close(handle_);
}

bool ReadOnlyStream::open(const std::string& name) {
  handle_ = open_for_reading(name);
  if (handle_ < 0) reason_ = std::strerror(errno);
  return handle_ >= 0;
}

long ReadOnlyStream::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    reason_ = std::strerror(errno);
    return -1;
  }
}

}  // namespace floodeval::platform
