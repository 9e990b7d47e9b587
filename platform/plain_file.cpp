#include "platform/plain_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace floodeval::platform {

Handle create_plain_file(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_plain(Handle handle, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(handle, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close_plain(Handle handle) { return ::close(handle) == 0 || errno == EINTR; }

}  // namespace floodeval::platform
