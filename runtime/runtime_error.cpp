// The F family's report and texts, the banner, the R family.
#include "runtime/runtime_error.h"

#include <string>

#include "platform/console.h"
#include "platform/machine.h"
#include "runtime/termination.h"

namespace floodeval::runtime {
namespace {

using report_detail::current_context;
using report_detail::current_name;

// The piece between the number and the name: it opens a parenthesis that raise_run_time_error
// closes after the name. Each view points at a string literal, so it stays valid for the whole
// run.
std::string_view context_text(StatementContext context) {
  switch (context) {
    case StatementContext::open: return ": OPEN(";
    case StatementContext::read: return ": READ(";
    case StatementContext::write: return ": WRITE(";
    case StatementContext::close: return ": CLOSE(";
  }
  // Reached only by a value outside the four enumerators, which is then reported as a READ, the
  // same context that holds before any statement sets one.
  return ": READ(";
}

// Appends the decimal form without touching what out already holds. Digits come out lowest first,
// so they are gathered in a buffer and copied backwards: 6416 is stored as 6, 1, 4, 6 and appended
// as 6416.
void append_number(std::string& out, int number) {
  char digits[12];
  int n = 0;
  // Negated as unsigned, because the most negative int has no positive counterpart and negating it
  // as int would overflow.
  unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
  // The test comes last so that zero still yields one digit.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (number < 0) out += '-';
  while (n > 0) out += digits[--n];
}

}  // namespace

// The result depends on more than the argument: for F6206 it also reads current_context, so ask
// for the text before another statement changes the context.
std::string_view message_text(RunTimeError error) {
  switch (error) {
    case RunTimeError::integer_overflow_on_input: return "INTEGER overflow on input";
    case RunTimeError::invalid_integer: return "invalid INTEGER";
    case RunTimeError::real_indefinite: return "REAL indefinite ( uninitialized or previous error )";
    case RunTimeError::invalid_real: return "invalid REAL";
    case RunTimeError::real_math_overflow: return "REAL math overflow";
    case RunTimeError::a_expected_for_character: return "A edit descriptor expected for CHARACTER";
    case RunTimeError::real_descriptor_expected:
      // Subtle: the input and output sides of the record layer spell this
      // message differently, and both spellings are kept.
      return current_context == StatementContext::read
                 ? "E, F, D, or G edit descriptor expected for REAL"
                 : "E, F, D or G edit descriptor expected for REAL";
    case RunTimeError::i_expected_for_integer: return "I edit descriptor expected for INTEGER";
    case RunTimeError::multiple_radix_specifiers: return "multiple radix specifiers";
    case RunTimeError::illegal_radix_specifier: return "illegal radix specifier";
    case RunTimeError::terminal_buffer_overflow: return "terminal buffer overflow";
    case RunTimeError::share_not_installed: return "SHARE not installed";
    case RunTimeError::already_connected: return "file already connected to a different unit";
    case RunTimeError::access_not_allowed: return "access not allowed";
    case RunTimeError::file_already_exists: return "file already exists";
    case RunTimeError::file_not_found: return "file not found";
    case RunTimeError::too_many_open_files: return "too many open files";
    case RunTimeError::read_only_or_locked: return "file read-only or locked against writing";
    case RunTimeError::no_space_left: return "no space left on device";
    case RunTimeError::not_open_for_reading: return "file not open for reading or file locked";
    case RunTimeError::end_of_file: return "end of file encountered";
    case RunTimeError::literal_on_input: return "H or apostrophe edit descriptor illegal on input";
    case RunTimeError::heap_space_exceeded: return "heap space limit exceeded";
    case RunTimeError::too_many_points: return "count card: NPT above the limit of 15 points";
    case RunTimeError::too_many_levels: return "count card: NLEV above the limit of 5 levels";
    case RunTimeError::too_many_years: return "economic card: N above the limit of 80 years";
  }
  // A value with no case gets an empty text; its report then still shows the number, with nothing
  // after the dash.
  return "";
}

// Builds the whole body first and hands it over in one call. With file_not_found, context open and
// the name CASE.DAT it is "F6416: OPEN(CASE.DAT)", then "- file not found" on the next line.
[[noreturn]] void raise_run_time_error(RunTimeError error) {
  std::string body = "F";
  append_number(body, static_cast<int>(error));
  body += context_text(current_context);
  body += current_name;
  body += ")\r\n- ";
  body += message_text(error);
  body += "\r\n";
  write_report(body);
  run_end(exit_status::error);
}

// Uses neither statement context nor name, and unlike raise_run_time_error it returns, so ending
// the run is left to the caller. For integer_divide_by_zero the body is "R6003", then "- integer
// divide by 0".
void report_startup_error(StartupError error) {
  std::string_view text;
  switch (error) {
    case StartupError::stack_overflow: text = "stack overflow"; break;
    case StartupError::null_pointer_assignment: text = "null pointer assignment"; break;
    case StartupError::floating_point_not_loaded: text = "floating-point support not loaded"; break;
    case StartupError::integer_divide_by_zero: text = "integer divide by 0"; break;
    case StartupError::no_space_for_environment: text = "not enough space for environment"; break;
  }
  std::string body = "R";
  append_number(body, static_cast<int>(error));
  body += "\r\n- ";
  body += text;
  body += "\r\n";
  write_report(body);
}

[[noreturn]] void internal_error(const char* what) {
  // Must come before the abort, which bypasses run_end: this is the last point here at which
  // gathered output can still be written.
  settle_output();
  platform::write_text(platform::standard_error, "\r\ninternal error: ");
  platform::write_text(platform::standard_error, what);
  platform::write_text(platform::standard_error, "\r\n");
  platform::abort_process();
}

}  // namespace floodeval::runtime
