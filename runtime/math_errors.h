// The two arithmetic report families: floating-point exceptions (M61nn)
// and the power operation's own math errors (M620t).
#pragma once

#include <string>
#include <string_view>

namespace floodeval::runtime {

// The exception numbers of the floating-point error report.
enum class FloatingPointException : int {
  invalid = 1,
  denormal = 2,
  divide_by_zero = 3,
  overflow = 4,
  underflow = 5,
  inexact = 6,
  unemulated = 7,
  square_root = 8,
  unnamed = 9,
  stack_overflow = 10,
  stack_underflow = 11,
  explicitly_generated = 12,
};

// Ends the run with "M61nn: MATH" and the exception's text, status 128 + nn.
[[noreturn]] void floating_point_error(FloatingPointException exception);
std::string floating_point_body(FloatingPointException exception);
// The exception's text in that report: "overflow".
std::string_view floating_point_text(FloatingPointException exception);

enum class MathErrorKind : int { domain = 1, sing = 2, overflow = 3, tloss = 5 };

// Ends the run with "M620t: MATH" under the operator name "** ", status 1.
[[noreturn]] void math_function_error(MathErrorKind kind);
std::string math_function_body(MathErrorKind kind);
// The error's text in that report: "** : SING error".
std::string math_function_text(MathErrorKind kind);

}  // namespace floodeval::runtime
