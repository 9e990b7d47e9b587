// The read beneath the console's input buffer, supplied by each system's
// console source. The buffer itself (console_input.cpp) is the same
// everywhere.
#pragma once

#include <cstddef>

namespace floodeval::platform::detail {

struct StandardInputRead {
  std::size_t count = 0;  // 0: standard input has ended or the read was refused
  bool refused = false;
};

// Waits for at least one byte of standard input and takes what is there,
// at most `size` bytes.
StandardInputRead read_standard_input(char* buffer, std::size_t size);

}  // namespace floodeval::platform::detail
