// Windows hands a program one command line. The program's own arguments
// are split from it here, in UTF-16 and by the rule of split_command_line,
// rather than taken from the C runtime's list: that list holds them in
// the system's code page, where a name in another script is lost. A list
// handed over by other code (a test) is used as it stands.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/command_line.h"
#include "platform/windows_common.h"

namespace floodeval::platform {

namespace {

// True for the C runtime's own list, which the start-up code hands to
// main as a copy: the same texts as __argv, not the same pointer.
bool is_runtime_list(int argc, char** argv) {
  if (argv == __argv) return true;
  if (argc != __argc) return false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], __argv[i]) != 0) return false;
  }
  return true;
}

}  // namespace

void set_arguments(int argc, char** argv) {
  if (is_runtime_list(argc, argv)) {
    detail::argument_list() = split_command_line(windows::narrow(::GetCommandLineW()));
  } else {
    detail::argument_list().assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  }
}

}  // namespace floodeval::platform
