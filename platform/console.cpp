// Standard input, output and error of a POSIX system.
#include "platform/console.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace floodeval::platform {

bool standard_input_is_interactive() { return ::isatty(standard_input) == 1; }

// Under node every standard stream is a terminal to the C library; node
// itself knows.
bool standard_error_is_terminal() {
#ifdef __EMSCRIPTEN__
  return EM_ASM_INT({ return typeof require === 'function' && require('tty').isatty(2) ? 1 : 0; }) == 1;
#else
  return ::isatty(standard_error) == 1;
#endif
}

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
