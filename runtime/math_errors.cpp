// The M61nn and M620t endings and their texts.
#include "runtime/math_errors.h"

#include <string>

#include "runtime/termination.h"

namespace floodeval::runtime {

[[noreturn]] void floating_point_error(FloatingPointException exception) {
  raise_ending({Ending::Kind::floating_point, static_cast<int>(exception)});
}

// The exception number is the index into the table, so the texts must stay in the enum's order.
// Entries 0 and 9 are empty: no exception has number 0, and 9 is the unnamed one.
std::string_view floating_point_text(FloatingPointException exception) {
  static constexpr std::string_view texts[] = {
      "",         "invalid",    "denormal",   "divide by 0",    "overflow",
      "underflow", "inexact",   "unemulated", "square root",    "",
      "stack overflow", "stack underflow", "explicitly generated"};
  return texts[static_cast<int>(exception)];
}

std::string floating_point_body(FloatingPointException exception) {
  int nn = static_cast<int>(exception);
  std::string body = "M61";
  // Always two digits, zero-padded: overflow, 4, gives M6104 and stack_underflow, 11, gives M6111.
  body += static_cast<char>('0' + nn / 10);
  body += static_cast<char>('0' + nn % 10);
  body += ": MATH\r\n- floating-point error: ";
  body += floating_point_text(exception);
  body += "\r\n";
  return body;
}

[[noreturn]] void math_function_error(MathErrorKind kind) {
  raise_ending({Ending::Kind::math_function, static_cast<int>(kind)});
}

std::string math_function_text(MathErrorKind kind) {
  // Stays empty for a value outside the enum, such as 4, which leaves only the operator name in
  // the result.
  std::string_view text;
  switch (kind) {
    case MathErrorKind::domain: text = ": DOMAIN error"; break;
    case MathErrorKind::sing: text = ": SING error"; break;
    case MathErrorKind::overflow: text = ": OVERFLOW error"; break;
    case MathErrorKind::tloss: text = ": TLOSS error"; break;
  }
  return "** " + std::string(text);
}

std::string math_function_body(MathErrorKind kind) {
  std::string body = "M620";
  // One digit is enough while the kinds stay below 10: tloss, 5, gives M6205. A larger kind would
  // need the two-digit form used in floating_point_body.
  body += static_cast<char>('0' + static_cast<int>(kind));
  body += ": MATH\r\n- ";
  body += math_function_text(kind);
  body += "\r\n";
  return body;
}

}  // namespace floodeval::runtime
