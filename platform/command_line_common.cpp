// The argument list that both systems fill, and the splitting of one
// whole command line.
#include "platform/command_line.h"

namespace floodeval::platform {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

// Text touching the closing quote still counts as the name; an unclosed quote takes the whole
// line.
std::size_t end_of_program_name(std::string_view line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    std::size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  }
  while (i < line.size() && !is_separator(line[i])) ++i;
  return i;
}

}  // namespace

// Built on the first call, so callers never meet it unconstructed.
std::vector<std::string>& detail::argument_list() {
  static std::vector<std::string> list;
  return list;
}

int argument_count() { return static_cast<int>(detail::argument_list().size()); }

// Index 0 wraps to a huge position, so at() throws std::out_of_range, as it does past the end.
std::string argument(int index) { return detail::argument_list().at(static_cast<std::size_t>(index - 1)); }

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = end_of_program_name(line);
  for (;;) {
    while (i < line.size() && is_separator(line[i])) ++i;
    if (i == line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    // An unclosed quote runs to the line's end.
    while (i < line.size() && (quoted || !is_separator(line[i]))) {
      if (line[i] == '\\') {
        std::size_t run = 0;
        while (i < line.size() && line[i] == '\\') ++run, ++i;
        const bool before_quote = i < line.size() && line[i] == '"';
        // Three backslashes before a quote give one and a literal quote; two give one, and the
        // quote, left unread, toggles quoting on the next pass.
        argument.append(before_quote ? run / 2 : run, '\\');
        if (before_quote && run % 2 == 1) {
          argument.push_back('"');
          ++i;
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        argument.push_back(line[i++]);
      }
    }
    // An empty pair of quotes still yields an empty argument.
    arguments.push_back(std::move(argument));
  }
}

}  // namespace floodeval::platform
