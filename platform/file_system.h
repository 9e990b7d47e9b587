// The operating system's files, reached by name and by handle. Everything
// above this layer speaks of handles and blocks; errno stays in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace floodeval::platform {

using Handle = int;

// Why an open or create was refused, in the record layer's own terms.
enum class OpenFailure {
  none,
  not_found,       // the file, its directory or its drive does not exist
  access_denied,   // permissions, a directory, a locked file
  no_handle_left,  // the process or the system is out of file handles
  already_exists,  // an exclusive create found the name taken
  malformed,       // the request itself was rejected (name too long, ...)
};

struct OpenResult {
  Handle handle = -1;
  OpenFailure failure = OpenFailure::none;
};

// Opens an existing file or device by name for reading and writing, as
// bytes: no line-end translation of any kind happens below us.
OpenResult open_existing(const std::string& name);

// Creates an ordinary writable file; fails with already_exists when the
// name came into being since it was tested.
OpenResult create_file(const std::string& name);

bool exists(const std::string& name);

enum class WriteFailure { none, no_space, access_denied, short_write };

struct ReadResult {
  std::size_t count = 0;  // bytes placed in the buffer
  bool end_of_file = false;  // the read met the end of the data
  bool refused = false;      // the operating system refused the read
};

// Reads until `size` bytes are in or the data ends; a short count alone
// never stands for the end of the file (pipes deliver in pieces).
ReadResult read_block(Handle handle, char* buffer, std::size_t size);

// Reads at most `size` bytes in one request: a device's line at a time.
ReadResult read_some(Handle handle, char* buffer, std::size_t size);

WriteFailure write_block(Handle handle, const char* bytes, std::size_t size);

// Cuts a regular file that is longer than `position` there. Devices,
// pipes and other special files have no length to cut and are left as
// they are.
void cut_if_regular(Handle handle, std::int64_t position);

// True for an ordinary file (not a device, pipe or directory).
bool is_regular_file(Handle handle);

void close_handle(Handle handle);

// The full path of a name against the current directory, with symbolic
// links resolved; empty when none can be formed (a directory is missing).
std::optional<std::string> full_path(const std::string& name);

// True when both names exist and reach the same file (hard links too).
bool same_existing_file(const std::string& a, const std::string& b);

}  // namespace floodeval::platform
