/*
 * Replaces the shared argument list with argv minus its first entry.
 */
#include "platform/command_line.h"

namespace floodeval::platform {

void set_arguments(int argc, char** argv) {
  detail::argument_list().assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

}  // namespace floodeval::platform
