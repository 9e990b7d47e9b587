// A whole file read for reading only: opened without write access, never
// locked, created or cut, so a file that may not be written to can still
// be read, and nothing about it changes.
#pragma once

#include <cstddef>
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

// A file read from start to end a block at a time, opened as
// read_whole_file opens it, for a file too large to hold at once.
class ReadOnlyStream {
 public:
  ReadOnlyStream() = default;
  ReadOnlyStream(const ReadOnlyStream&) = delete;
  ReadOnlyStream& operator=(const ReadOnlyStream&) = delete;
  ~ReadOnlyStream();

  // False, with the reason, when the file cannot be opened for reading.
  bool open(const std::string& name);
  // Up to `size` bytes: 0 at the end of the data, -1 when the system
  // refused the read (the reason is kept).
  long read(char* buffer, std::size_t size);
  const std::string& reason() const { return reason_; }

 private:
  int handle_ = -1;
  std::string reason_;
};

}  // namespace floodeval::platform
