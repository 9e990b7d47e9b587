// The significant digits of a single-precision value: its exact decimal
// expansion cut to 16 digits, rounded half up, by the library's exact
// conversion of the double.
#include <charconv>
#include <cmath>
#include <system_error>

#include "recordio/decimal_conversion.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

namespace {

// Every single is exactly a double, and its expansion ends within 112
// significant digits (the subnormals are the longest), so this many digits
// after the first print it exactly: no rounding by the library reaches the
// digits we look at.
constexpr int exact_precision = 120;

constexpr int max_digits = 16;

// Adds one unit in the last place; true when it carries out of the first.
bool increment(char* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

}  // namespace

DecimalForm decimal_form(float v) {
  DecimalForm form;
  if (v == 0.0f) {
    form.digits[0] = '0';
    form.count = 1;
    return form;
  }
  // Infinity and NaN never get here: the operation that makes one ends the run.
  if (!std::isfinite(v)) runtime::internal_error("a value that is not finite to edit");
  form.negative = std::signbit(v);

  // "d.ddd...e-xx": a digit, the point, 120 digits, then 4 for the exponent.
  char text[exact_precision + 16];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, std::fabs(static_cast<double>(v)),
                    std::chars_format::scientific, exact_precision);
  if (error != std::errc{}) runtime::internal_error("no room for the exact digits");

  // 0.D × 10^e, so e is one more than the scientific exponent.
  int scientific_exponent = 0;
  const char* e = text + 2 + exact_precision;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, scientific_exponent);
  form.exponent = scientific_exponent + 1;

  form.digits[0] = text[0];
  for (int i = 1; i < max_digits; ++i) form.digits[i] = text[i + 1];
  // The digits after the 17th are exact too, so 5 at the 17th already
  // means at least half a unit: half up needs no further look.
  const char seventeenth = text[17];
  if (seventeenth >= '5' && increment(form.digits, max_digits)) {
    // Subtle: no single lies close enough below a power of ten to get
    // here, but the rounding stays complete.
    form.digits[0] = '1';
    form.count = 1;
    ++form.exponent;
    return form;
  }
  form.count = max_digits;
  while (form.digits[form.count - 1] == '0') --form.count;
  return form;
}

}  // namespace floodeval::recordio
