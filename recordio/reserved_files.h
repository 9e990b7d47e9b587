// Files a run holds beside its units, as the exports hold theirs. A unit
// whose name reaches one is refused at its connection, as the file of
// another unit is (F6413), and the file is left to its holder.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace floodeval::recordio {

class ReservedFiles {
 public:
  // Holds the file for the rest of the run; returns its number among the
  // files held.
  int reserve(const platform::FileIdentity& identity);

  // The unit layer's call at every connection, before anything is opened.
  // False when `name`, the name of a file (`is_file`; a device is never
  // held), reaches a held file, which is then marked as reached. Otherwise
  // the connection is counted.
  bool may_connect(const std::string& name, bool is_file);

  // True when a unit's name reached the held file `reserved`.
  bool reached(int reserved) const { return files_.at(static_cast<std::size_t>(reserved)).reached; }

  // The connections that have passed the check so far.
  int connections_checked() const { return checked_; }

 private:
  struct File {
    platform::FileIdentity identity;
    bool reached = false;
  };
  std::vector<File> files_;
  int checked_ = 0;
};

}  // namespace floodeval::recordio
