// The integer and real conversions of numeric input fields. The field
// readers are templates in the header; the scaling of decimal digits
// lives in the decimal conversion layer.
#include "recordio/input_editing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recordio/decimal_conversion.h"
#include "recordio/fixed_units.h"
#include "runtime/extended.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

namespace {

using runtime::extended;
using runtime::raise_run_time_error;
using runtime::RunTimeError;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int digit_value(char c) { return c - '0'; }

// The value of c as a digit of radix 2 to 36, or -1.
int radix_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// value × radix + digit, which must still fit 32 bits; false when it
// does not.
bool accumulate(std::uint32_t& value, std::uint32_t radix, int digit) {
  const std::uint64_t wide = std::uint64_t{value} * radix + static_cast<std::uint64_t>(digit);
  value = static_cast<std::uint32_t>(wide);
  return wide <= 0xFFFFFFFFu;
}

// A failed conversion: raised at once in the form that raises (so that
// form compiles as if it had no other), handed back in the other.
template <bool raising, class T>
[[gnu::always_inline]] inline Converted<T> failed(RunTimeError error) {
  if constexpr (raising) raise_run_time_error(error);
  return {T{}, error};
}

// The digits after '#': the full 32-bit pattern is the value, so "#FFFFFFFF"
// is -1 and a leading '-' negates in two's complement.
template <bool raising>
Converted<std::int32_t> radix_conversion(std::string_view digits, std::uint32_t prefix, bool negative) {
  const std::uint32_t radix = prefix == 0 ? 16 : prefix;
  if (radix < 2 || radix > 36) return failed<raising, std::int32_t>(RunTimeError::illegal_radix_specifier);
  std::uint32_t pattern = 0;
  for (char c : digits) {
    if (c == '#') return failed<raising, std::int32_t>(RunTimeError::multiple_radix_specifiers);
    const int digit = radix_digit_value(c);
    if (digit < 0 || static_cast<std::uint32_t>(digit) >= radix) {
      return failed<raising, std::int32_t>(RunTimeError::invalid_integer);
    }
    if (!accumulate(pattern, radix, digit)) return failed<raising, std::int32_t>(RunTimeError::integer_overflow_on_input);
  }
  if (negative) pattern = 0u - pattern;
  return {static_cast<std::int32_t>(pattern)};
}

// Longer real field texts are refused before they are looked at.
constexpr std::size_t max_real_text = 100;

// M holds this many digits, padded on the right with zeros.
constexpr int mantissa_digits = 18;

// Once the explicit exponent has passed this, further digits leave it at
// 16383; the clamp of the total exponent makes the exact value moot.
constexpr int exponent_saturation_start = 1638;
constexpr int saturated_exponent = 16383;

constexpr int min_total_exponent = -346;
constexpr int max_total_exponent = 314;

// 2^1024 - 2^970, halfway between the largest finite double and 2^1024:
// anything from here up would round to an infinite double.
extended double_overflow_threshold() {
  return extended::from_parts((std::uint64_t{1} << 54) - 1, 970);
}

// The largest finite single plus 2^75, exact in double. Doubles up to
// here round to the largest single; the next double up is refused.
constexpr double single_limit = 0x1.fffffep127 + 0x1p75;

}  // namespace

namespace {

// The two conversions, written once for both of their public forms.
template <bool raising>
[[gnu::always_inline]] inline Converted<std::int32_t> integer_text(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') return radix_conversion<raising>(text.substr(i + 1), magnitude, negative);
    if (!is_digit(c)) return failed<raising, std::int32_t>(RunTimeError::invalid_integer);
    if (!accumulate(magnitude, 10, digit_value(c))) {
      return failed<raising, std::int32_t>(RunTimeError::integer_overflow_on_input);
    }
  }
  // -2147483648 is refused as well: the magnitude is checked before the sign.
  if (magnitude > 0x7FFFFFFFu) return failed<raising, std::int32_t>(RunTimeError::integer_overflow_on_input);
  const auto value = static_cast<std::int32_t>(magnitude);
  return {negative ? -value : value};
}

template <bool raising, bool plain_first = true>
[[gnu::always_inline]] inline Converted<float> real_text(std::string_view text, int d) {
  if (text.size() > max_real_text) return failed<raising, float>(RunTimeError::invalid_real);
  const std::size_t n = text.size();
  if constexpr (plain_first) {
    input_detail::PlainField field;
    float value;
    if (input_detail::scan_plain_field<false>(text.data(), static_cast<int>(n), field) &&
        input_detail::plain_real(field, d, value)) {
      return {value};
    }
  }
  std::size_t i = 0;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // Mantissa: M × 10^exponent, M the first 18 digits from the first
  // non-zero one. Later digits are cut, but before the point each still
  // raises the exponent.
  std::uint64_t m = 0;
  int kept = 0;
  int exponent = -mantissa_digits;
  bool any_digit = false;
  bool significant = false;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) {
        // Subtle: ".." has no number in front of its second point at all,
        // which is its own error; after a digit the point is trailing text.
        if (!any_digit) return failed<raising, float>(RunTimeError::real_indefinite);
        break;
      }
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    any_digit = true;
    if (!significant && c == '0') {
      // A zero between the point and the first non-zero digit.
      if (point) --exponent;
      continue;
    }
    significant = true;
    if (kept < mantissa_digits) {
      m = m * 10 + static_cast<std::uint64_t>(digit_value(c));
      ++kept;
    }
    if (!point) ++exponent;
  }
  m *= fixed_detail::ten_to(mantissa_digits - kept);

  // Exponent: a letter E or D with an optional sign, or a bare sign; at
  // least one digit either way.
  int explicit_exponent = 0;
  if (i < n) {
    const char c = text[i];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (letter || c == '+' || c == '-') {
      if (letter) ++i;
      bool exponent_negative = false;
      if (i < n && (text[i] == '+' || text[i] == '-')) {
        exponent_negative = text[i] == '-';
        ++i;
      }
      if (i == n || !is_digit(text[i])) return failed<raising, float>(RunTimeError::invalid_real);
      for (; i < n && is_digit(text[i]); ++i) {
        explicit_exponent = explicit_exponent > exponent_saturation_start
                                ? saturated_exponent
                                : explicit_exponent * 10 + digit_value(text[i]);
      }
      if (exponent_negative) explicit_exponent = -explicit_exponent;
    }
  }
  if (i != n) return failed<raising, float>(RunTimeError::invalid_real);

  // No digit, or only zeros: +0.0 whatever the sign and the exponent.
  if (m == 0) return {0.0f};

  // Implied decimals count only where the field shows no point.
  int t = exponent + explicit_exponent - (point ? 0 : d);
  if (t < min_total_exponent) t = min_total_exponent;
  if (t > max_total_exponent) t = max_total_exponent;

  const extended v = scale_by_power_of_ten(m, t);
  if (v >= double_overflow_threshold()) return failed<raising, float>(RunTimeError::real_math_overflow);
  // Subtle: two roundings, extended to double and then double to single;
  // a double that lands on a midpoint of singles goes to the even one.
  double x = v.to_double();
  if (negative) x = -x;
  if (std::fabs(x) > single_limit) return failed<raising, float>(RunTimeError::real_math_overflow);
  const auto r = static_cast<float>(x);
  // An underflow to zero is unsigned like every other zero result.
  return {r == 0.0f ? 0.0f : r};
}

}  // namespace

Converted<std::int32_t> converted_integer(std::string_view text) { return integer_text<false>(text); }

Converted<float> converted_real(std::string_view text, int d) { return real_text<false>(text, d); }

Converted<float> scaled_real(std::string_view text, int d) { return real_text<false, false>(text, d); }

std::int32_t integer_conversion(std::string_view text) { return integer_text<true>(text).value; }

float real_conversion(std::string_view text, int d) { return real_text<true>(text, d).value; }

}  // namespace floodeval::recordio
