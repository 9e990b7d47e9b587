// Windows hands a program one command line. The program's own arguments
// are split from it here, in UTF-16 and by the rule of split_command_line,
// rather than taken from the C runtime's list: that list holds them in
// the system's code page, where a name in another script is lost. A list
// handed over by other code (a test) is used as it stands.
#include <windows.h>

#include <cstdlib>

#include "platform/command_line.h"
#include "platform/windows_common.h"

namespace floodeval::platform {

void set_arguments(int argc, char** argv) {
  if (argv == __argv) {
    detail::argument_list() = split_command_line(windows::narrow(::GetCommandLineW()));
  } else {
    detail::argument_list().assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  }
}

}  // namespace floodeval::platform
