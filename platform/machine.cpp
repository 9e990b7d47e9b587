// Process exit on a POSIX system.
#include "platform/machine.h"

#include <cstdlib>
#include <unistd.h>

namespace floodeval::platform {

[[noreturn]] void exit_process(int status) { ::_exit(status); }

[[noreturn]] void abort_process() { std::abort(); }

}  // namespace floodeval::platform
