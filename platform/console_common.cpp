// What the console is on every system. Output is unbuffered: every byte
// is out when the call returns.
#include <cstring>

#include "platform/console.h"

namespace floodeval::platform {

// Makes sure at least one byte is waiting; false at the end of input. A
// standard input left non-blocking is waited on like any other handle.
bool StandardInput::fill(bool& refused) {
  if (start_ < end_) return true;
  if (ended_) return false;
  ReadResult r = read_some(standard_input, buffer_, sizeof buffer_);
  if (r.count == 0) {
    refused = r.refused;
    ended_ = true;
    return false;
  }
  start_ = 0;
  end_ = r.count;
  return true;
}

WriteFailure write_all(Handle handle, const char* bytes, std::size_t size) {
  return write_block(handle, bytes, size);
}

ConsoleLine StandardInput::read_line() {
  ConsoleLine line;
  bool any = false;
  bool refused = false;
  while (fill(refused)) {
    any = true;
    char* from = buffer_ + start_;
    std::size_t available = end_ - start_;
    auto* newline = static_cast<char*>(std::memchr(from, '\n', available));
    std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - from) : available;
    line.text.append(from, take);
    start_ += take;
    if (newline != nullptr) {
      ++start_;
      break;
    }
  }
  line.ended = any;
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  return line;
}

ReadResult StandardInput::read_piece(char* buffer, std::size_t size) {
  ReadResult result;
  while (result.count < size) {
    if (!fill(result.refused)) {
      result.end_of_file = !result.refused;
      break;
    }
    char c = buffer_[start_++];
    buffer[result.count++] = c;
    if (c == '\n') break;
  }
  return result;
}

}  // namespace floodeval::platform
