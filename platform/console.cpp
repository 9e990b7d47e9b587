// Standard input, output and error of a POSIX system.
#include "platform/console.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace floodeval::platform {

bool standard_input_is_interactive() { return ::isatty(standard_input) == 1; }

bool standard_error_is_terminal() { return ::isatty(standard_error) == 1; }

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

}  // namespace floodeval::platform
