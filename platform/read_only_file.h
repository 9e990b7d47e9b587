// A file read for reading only: opened without write access, never
// locked, created or cut, so a file that may not be written to can still
// be read, and nothing about it changes. It is read from start to end in
// pieces the caller asks for, so no more of it is held than one piece.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace floodeval::platform {

class ReadOnlyFile {
 public:
  // Standard input, to its end.
  static ReadOnlyFile standard_input();
  // The file `name`; a file that cannot be opened (or is a folder) gives
  // one that is not ok().
  static ReadOnlyFile open(const std::string& name);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
  ~ReadOnlyFile();

  bool ok() const { return reason_.empty(); }
  // An ordinary file, which can be opened again and read once more.
  bool regular() const { return handle_ >= 0 && is_regular_file(handle_); }
  // Why it could not be opened or read, in the system's words.
  const std::string& reason() const { return reason_; }

  // Reads until `size` bytes are in or the data ends. A read that fails
  // is the end of the data, with the reason kept.
  ReadResult read(char* buffer, std::size_t size);

 private:
  ReadOnlyFile(Handle handle, bool owned) : handle_(handle), owned_(owned) {}

  Handle handle_ = -1;
  bool owned_ = false;
  bool ended_ = false;
  std::string reason_;
};

// A whole file, for one small enough to hold (a deck of a batch, a
// study): its bytes, or why it could not be read.
struct WholeFile {
  bool ok = false;
  std::string bytes;
  std::string reason;
};

inline WholeFile read_whole_file(const std::string& name) {
  WholeFile whole;
  ReadOnlyFile file = ReadOnlyFile::open(name);
  for (std::string piece(std::size_t{1} << 16, '\0'); file.ok();) {
    const ReadResult r = file.read(piece.data(), piece.size());
    whole.bytes.append(piece, 0, r.count);
    if (r.end_of_file || r.refused || r.count < piece.size()) break;
  }
  whole.ok = file.ok();
  whole.reason = file.reason();
  if (!whole.ok) whole.bytes.clear();
  return whole;
}

}  // namespace floodeval::platform
