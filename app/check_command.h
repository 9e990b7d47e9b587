// floodeval --check DECK: the deck read as a run would read it, each
// finding on a line of its own on standard output.
#pragma once

#include <string>

namespace floodeval::app {

// 0 when nothing was found, 1 when something was, 2 when the deck cannot
// be read.
int check_command(const std::string& deck);

}  // namespace floodeval::app
