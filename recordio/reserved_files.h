// Files the run holds beside its units, as the exports hold theirs. A unit
// whose name reaches one is refused at its connection, as the file of
// another unit is (F6413), and the file is left to its holder.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace floodeval::recordio {

// Holds the file for the rest of the run; returns its number among the
// files held.
int reserve_file(const platform::FileIdentity& identity);

// Gives every file up and forgets the connections counted.
void release_reserved_files();

// The unit layer's call at every connection, before anything is opened.
// False when `name`, the name of a file (`is_file`; a device is never
// held), reaches a held file, which is then marked as reached. Otherwise
// the connection is counted.
bool may_connect(const std::string& name, bool is_file);

// True when a unit's name reached the held file `reserved`.
bool reserved_file_reached(int reserved);

// The connections that have passed the check so far. Safe to ask from
// any thread.
int connections_checked();

}  // namespace floodeval::recordio
