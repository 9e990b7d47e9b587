// The program's arguments, as the operating system handed them over:
// already split, so they are used as they stand. Where the system hands
// over one command line instead, it is split by the rule below.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace floodeval::platform {

void set_arguments(int argc, char** argv);
int argument_count();          // not counting the program name
std::string argument(int index);  // 1-based

// The arguments of a whole command line, the program's name left out.
// Arguments are separated by runs of blanks and tabs; a stretch in double
// quotes belongs to one argument and loses its quotes. A backslash is an
// ordinary character except before a double quote: there 2n backslashes
// stand for n and the quote opens or closes a stretch, 2n+1 for n and a
// literal double quote. The program's name ends at its closing quote, or
// at the first blank or tab when it is not quoted.
std::vector<std::string> split_command_line(std::string_view line);

namespace detail {
// The list that argument_count and argument read; each system's
// set_arguments fills it.
std::vector<std::string>& argument_list();
}  // namespace detail

}  // namespace floodeval::platform
