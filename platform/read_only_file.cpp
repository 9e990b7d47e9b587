#include "platform/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <utility>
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

ReadOnlyFile ReadOnlyFile::standard_input() { return ReadOnlyFile(0, false); }

ReadOnlyFile ReadOnlyFile::open(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  ReadOnlyFile file(fd, fd >= 0);
  if (fd < 0) {
    file.reason_ = std::strerror(errno);
    return file;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) file.reason_ = std::strerror(EISDIR);
  return file;
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_), ended_(other.ended_), reason_(std::move(other.reason_)) {
  other.owned_ = false;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (owned_) ::close(handle_);
}

ReadResult ReadOnlyFile::read(char* buffer, std::size_t size) {
  ReadResult result;
  while (!ended_ && result.count < size) {
    const ssize_t n = ::read(handle_, buffer + result.count, size - result.count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) reason_ = std::strerror(errno);
    if (n <= 0) {
      ended_ = true;
      break;
    }
    result.count += static_cast<std::size_t>(n);
  }
  result.end_of_file = ended_;
  return result;
}

}  // namespace floodeval::platform
