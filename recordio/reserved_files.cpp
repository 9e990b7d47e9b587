#include "recordio/reserved_files.h"

#include <atomic>
#include <optional>
#include <vector>

namespace floodeval::recordio {
namespace {

struct ReservedFile {
  platform::FileIdentity identity;
  bool reached = false;
};

std::vector<ReservedFile> reserved;
std::atomic<int> checked{0};

}  // namespace

int reserve_file(const platform::FileIdentity& identity) {
  reserved.push_back({identity});
  return static_cast<int>(reserved.size()) - 1;
}

void release_reserved_files() {
  reserved.clear();
  checked.store(0);
}

bool may_connect(const std::string& name, bool is_file) {
  if (is_file && !reserved.empty()) {
    // A name that reaches nothing yet is a file the unit will create: no
    // file held can be that one.
    if (const std::optional<platform::FileIdentity> identity = platform::identity_of(name)) {
      for (ReservedFile& file : reserved) {
        if (file.identity == *identity) {
          file.reached = true;
          return false;
        }
      }
    }
  }
  checked.fetch_add(1);
  return true;
}

bool reserved_file_reached(int file) { return reserved.at(static_cast<std::size_t>(file)).reached; }

int connections_checked() { return checked.load(); }

}  // namespace floodeval::recordio
