#include "recordio/reserved_files.h"

#include <optional>

namespace floodeval::recordio {

int ReservedFiles::reserve(const platform::FileIdentity& identity) {
  files_.push_back({identity});
  return static_cast<int>(files_.size()) - 1;
}

bool ReservedFiles::may_connect(const std::string& name, bool is_file) {
  if (is_file && !files_.empty()) {
    // A name that reaches nothing yet is a file the unit will create: no
    // file held can be that one.
    if (const std::optional<platform::FileIdentity> identity = platform::identity_of(name)) {
      for (File& file : files_) {
        if (file.identity == *identity) {
          file.reached = true;
          return false;
        }
      }
    }
  }
  ++checked_;
  return true;
}

}  // namespace floodeval::recordio
