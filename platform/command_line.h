// The program's arguments, as the operating system handed them over:
// already split, so they are used as they stand.
#pragma once

#include <string>

namespace floodeval::platform {

void set_arguments(int argc, char** argv);
int argument_count();          // not counting the program name
std::string argument(int index);  // 1-based

}  // namespace floodeval::platform
