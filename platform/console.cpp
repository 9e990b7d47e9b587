// Standard input, output and error. Output is unbuffered: every byte is
// out when the call returns.
#include "platform/console.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/console_input.h"

namespace floodeval::platform {

detail::StandardInputRead detail::read_standard_input(char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(standard_input, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return {0, n < 0};
  return {static_cast<std::size_t>(n), false};
}

bool standard_input_is_interactive() { return ::isatty(standard_input) == 1; }

void open_missing_standard_handles() {
  for (int fd = standard_input; fd <= standard_error; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == standard_input ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

WriteFailure write_all(Handle handle, const char* bytes, std::size_t size) {
  return write_block(handle, bytes, size);
}

}  // namespace floodeval::platform
