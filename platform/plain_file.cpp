#include "platform/plain_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Bytes as they stand (no line-end translation where the system has one),
// and no handle left to a program the run might start.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

namespace floodeval::platform {

Handle create_plain_file(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_plain(Handle handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    // One request at a time of at most 1 GiB: every system takes that.
    const std::size_t piece = size < (std::size_t{1} << 30) ? size : (std::size_t{1} << 30);
    const auto n = ::write(handle, bytes, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close_plain(Handle handle) { return ::close(handle) == 0 || errno == EINTR; }

}  // namespace floodeval::platform
