// What the console is on every system. Output is unbuffered: every byte
// is out when the call returns. Standard input is read through one buffer
// that the prompt answers and the console's device reads share, so that
// neither takes bytes meant for the other.
#include <cstring>

#include "platform/console.h"

namespace floodeval::platform {
namespace {

char input_buffer[4096];
std::size_t input_start = 0;
std::size_t input_end = 0;
bool input_ended = false;

// Makes sure at least one byte is waiting; false at the end of input. A
// standard input left non-blocking is waited on like any other handle.
bool fill_input(bool& refused) {
  if (input_start < input_end) return true;
  if (input_ended) return false;
  ReadResult r = read_some(standard_input, input_buffer, sizeof input_buffer);
  if (r.count == 0) {
    refused = r.refused;
    input_ended = true;
    return false;
  }
  input_start = 0;
  input_end = r.count;
  return true;
}

}  // namespace

WriteFailure write_all(Handle handle, const char* bytes, std::size_t size) {
  return write_block(handle, bytes, size);
}

ConsoleLine read_console_line() {
  ConsoleLine line;
  bool any = false;
  bool refused = false;
  while (fill_input(refused)) {
    any = true;
    char* from = input_buffer + input_start;
    std::size_t available = input_end - input_start;
    auto* newline = static_cast<char*>(std::memchr(from, '\n', available));
    std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - from) : available;
    line.text.append(from, take);
    input_start += take;
    if (newline != nullptr) {
      ++input_start;
      break;
    }
  }
  line.ended = any;
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  return line;
}

ReadResult read_console_piece(char* buffer, std::size_t size) {
  ReadResult result;
  while (result.count < size) {
    if (!fill_input(result.refused)) {
      result.end_of_file = !result.refused;
      break;
    }
    char c = input_buffer[input_start++];
    buffer[result.count++] = c;
    if (c == '\n') break;
  }
  return result;
}

}  // namespace floodeval::platform
