// The console's standard streams as the program sees them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace floodeval::platform {

inline constexpr Handle standard_input = 0;
inline constexpr Handle standard_output = 1;
inline constexpr Handle standard_error = 2;

bool standard_input_is_interactive();

// True when standard error is a terminal (a console on Windows).
bool standard_error_is_terminal();

// A process started with a standard handle closed would give that number
// to the next file it opens, and the stop message or a report would land
// in that file. Such a handle is pointed at the null device first.
void open_missing_standard_handles();

// Writes every byte to the handle, going on after short writes; the
// result tells how the operating system refused the rest, if it did.
WriteFailure write_all(Handle handle, const char* bytes, std::size_t size);

inline void write_text(Handle handle, std::string_view text) {
  write_all(handle, text.data(), text.size());
}

struct ConsoleLine {
  std::string text;  // without its line end
  bool ended = true;  // false: standard input ended before any byte came
};

// Standard input, read through one buffer that the prompt answers and the
// console's device reads share, so that neither takes bytes meant for the
// other. One per run.
class StandardInput {
 public:
  // One line, whole, its line feed (and a carriage return before it)
  // removed: the answer to a file-name prompt.
  ConsoleLine read_line();
  // A device read of the console: the bytes up to and including the next
  // line feed, at most `size` of them.
  ReadResult read_piece(char* buffer, std::size_t size);

 private:
  bool fill(bool& refused);
  char buffer_[4096];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace floodeval::platform
