// Run-time error reports on the console: the record layer's F family and
// the start-up R family (written through write_report, termination.h);
// the failure of an internal check.
#pragma once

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

// The message text of an F-family error; F6206 has an input and an output
// spelling, chosen by the statement context.
std::string_view message_text(RunTimeError error);

enum class StatementContext { open, read, write, close };

namespace report_detail {
// Set at every statement, so kept where the record layer reaches them
// without a call.
inline StatementContext current_context = StatementContext::read;
inline std::string_view current_name;
}  // namespace report_detail

inline void set_statement_context(StatementContext context) { report_detail::current_context = context; }
inline StatementContext statement_context() { return report_detail::current_context; }

// The name the report shows in parentheses. The record layer points it at
// the name being connected during OPEN and at the unit in use otherwise;
// the text must stay alive until the run has ended.
inline void set_report_name(std::string_view name) { report_detail::current_name = name; }

// Writes the F-family report and ends the run with status 1.
[[noreturn]] void raise_run_time_error(RunTimeError error);

// The R family: banner, "R" and the number, then "- " and the text.
enum class StartupError : int {
  stack_overflow = 6000,
  null_pointer_assignment = 6001,
  floating_point_not_loaded = 6002,
  integer_divide_by_zero = 6003,
  no_space_for_environment = 6009,
};
void report_startup_error(StartupError error);

// The one way to fail an internal check, a fault of the program itself
// and never of a deck: "internal error: " and `what` on standard error,
// then the process aborts, with no run end. The record layer's gathered
// blocks are written out first (a failure there is reported as it would
// have been when its block filled, before this).
[[noreturn]] void internal_error(const char* what);

}  // namespace floodeval::runtime
