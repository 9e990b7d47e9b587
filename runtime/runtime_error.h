// Run-time errors: the record layer's F family and the start-up R family,
// raised as endings of the run (termination.h), and the failure of an
// internal check.
#pragma once

#include <string>
#include <string_view>

namespace floodeval::runtime {

// The record layer's errors, by the number the report shows after "F".
enum class RunTimeError : int {
  integer_overflow_on_input = 6100,
  invalid_integer = 6101,
  real_indefinite = 6102,
  invalid_real = 6103,
  real_math_overflow = 6104,
  a_expected_for_character = 6205,
  real_descriptor_expected = 6206,
  i_expected_for_integer = 6207,
  multiple_radix_specifiers = 6302,
  illegal_radix_specifier = 6303,
  terminal_buffer_overflow = 6407,
  share_not_installed = 6412,
  already_connected = 6413,
  access_not_allowed = 6414,
  file_already_exists = 6415,
  file_not_found = 6416,
  too_many_open_files = 6417,
  read_only_or_locked = 6421,
  no_space_left = 6422,
  not_open_for_reading = 6500,
  end_of_file = 6501,
  literal_on_input = 6509,
  heap_space_exceeded = 6700,
  // Counts beyond what a case can hold: 15 points, 5 levels, 80 years.
  too_many_points = 6801,
  too_many_levels = 6802,
  too_many_years = 6803,
};

enum class StatementContext { open, read, write, close };

// The message text of an F-family error; F6206 has an input and an output
// spelling, chosen by the statement context.
std::string_view message_text(RunTimeError error, StatementContext context);

// Ends the run with the F-family report (status 1). The report shows the
// statement context and the name that the record layer set for the
// statement in progress.
[[noreturn]] void raise_run_time_error(RunTimeError error);

// "F6422: WRITE(name)", its line end, "- " and the message, its line end.
std::string run_time_error_body(RunTimeError error, StatementContext context, std::string_view name);

// The R family: banner, "R" and the number, then "- " and the text.
enum class StartupError : int {
  stack_overflow = 6000,
  null_pointer_assignment = 6001,
  floating_point_not_loaded = 6002,
  integer_divide_by_zero = 6003,
  no_space_for_environment = 6009,
};
std::string startup_error_body(StartupError error);

// The one way to fail an internal check, a fault of the program itself
// and never of a deck: the run ends at once with "internal error: " and
// `what` on standard error, and no run end; the program then aborts.
[[noreturn]] void internal_error(const char* what);

}  // namespace floodeval::runtime
