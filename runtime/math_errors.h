// The two arithmetic report families: floating-point exceptions (M61nn)
// and the power operation's own math errors (M620t).
#pragma once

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

// Reports "M61nn: MATH" with the exception's text and ends the run with
// status 128 + nn.
[[noreturn]] void floating_point_error(FloatingPointException exception);

enum class MathErrorKind : int { domain = 1, sing = 2, overflow = 3, tloss = 5 };

// Reports "M620t: MATH" under the operator name "** " and ends the run
// with status 1.
[[noreturn]] void math_function_error(MathErrorKind kind);

}  // namespace floodeval::runtime
