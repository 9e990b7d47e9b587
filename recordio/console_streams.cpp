// The console given in advance, for runs called as a function.
#include "recordio/console_streams.h"

namespace floodeval::recordio {

// Both reads advance one shared position through the text, so they can be mixed, each going on
// where the last stopped.
platform::ConsoleLine MemoryInput::read_line() {
  platform::ConsoleLine line;
  if (at_ >= text_.size()) {
    line.ended = false;
    return line;
  }
  std::size_t end = text_.find('\n', at_);
  if (end == std::string::npos) end = text_.size();
  line.text = text_.substr(at_, end - at_);
  // For "A\nB" the position goes 0, 2, 3; the unterminated last line still counts.
  at_ = end < text_.size() ? end + 1 : end;
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  return line;
}

platform::ReadResult MemoryInput::read_piece(char* buffer, std::size_t size) {
  platform::ReadResult result;
  // A line longer than `size` continues in the next call; its line feed is kept.
  while (result.count < size && at_ < text_.size()) {
    const char c = text_[at_++];
    buffer[result.count++] = c;
    if (c == '\n') break;
  }
  result.end_of_file = result.count == 0;
  return result;
}

}  // namespace floodeval::recordio
