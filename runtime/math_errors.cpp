// M61nn and M620t reports. Both begin with the report banner.
#include "runtime/math_errors.h"

#include <string>

#include "platform/console.h"
#include "runtime/termination.h"

namespace floodeval::runtime {

[[noreturn]] void floating_point_error(FloatingPointException exception) {
  settle_output();
  static constexpr std::string_view texts[] = {
      "",         "invalid",    "denormal",   "divide by 0",    "overflow",
      "underflow", "inexact",   "unemulated", "square root",    "",
      "stack overflow", "stack underflow", "explicitly generated"};
  int nn = static_cast<int>(exception);
  std::string report = "\r\nrun-time error M61";
  report += static_cast<char>('0' + nn / 10);
  report += static_cast<char>('0' + nn % 10);
  report += ": MATH\r\n- floating-point error: ";
  report += texts[nn];
  report += "\r\n";
  note_ending_text(report);
  platform::write_text(platform::standard_error, report);
  run_end(128 + nn);
}

[[noreturn]] void math_function_error(MathErrorKind kind) {
  settle_output();
  std::string_view text;
  switch (kind) {
    case MathErrorKind::domain: text = ": DOMAIN error"; break;
    case MathErrorKind::sing: text = ": SING error"; break;
    case MathErrorKind::overflow: text = ": OVERFLOW error"; break;
    case MathErrorKind::tloss: text = ": TLOSS error"; break;
  }
  std::string report = "\r\nrun-time error M620";
  report += static_cast<char>('0' + static_cast<int>(kind));
  report += ": MATH\r\n- ** ";
  report += text;
  report += "\r\n";
  note_ending_text(report);
  platform::write_text(platform::standard_error, report);
  run_end(1);
}

}  // namespace floodeval::runtime
