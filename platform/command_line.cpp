#include "platform/command_line.h"

#include <vector>

namespace floodeval::platform {
namespace {
std::vector<std::string>& arguments() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

void set_arguments(int argc, char** argv) {
  arguments().assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

int argument_count() { return static_cast<int>(arguments().size()); }

std::string argument(int index) { return arguments().at(static_cast<std::size_t>(index - 1)); }

}  // namespace floodeval::platform
