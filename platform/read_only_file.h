// A whole file read for reading only: opened without write access, never
// locked, created or cut, so a file that may not be written to can still
// be read, and nothing about it changes.
#pragma once

#include <string>

namespace floodeval::platform {

struct ReadOnlyFile {
  bool ok = false;
  std::string bytes;   // the file's contents, when ok
  std::string reason;  // why it could not be read, in the system's words
};

ReadOnlyFile read_whole_file(const std::string& name);

// Standard input, to its end.
ReadOnlyFile read_standard_input();

}  // namespace floodeval::platform
