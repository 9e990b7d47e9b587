// Exact decimal conversion, both ways: the digits of a single-precision
// value for output editing, and the scaling of a decimal integer by a
// power of ten for the real conversion on input. No field layout here.
#pragma once

#include <cstdint>

#include "runtime/extended.h"

namespace floodeval::recordio {

// |v| = 0.D × 10^exponent, D holding the first 16 significant digits of the
// exact value, rounded half up at the 16th, trailing zeros dropped.
// Zero of either sign: D = "0", exponent 0, not negative.
// 0.5f -> {"5", 0}; 1.5f -> {"15", 1}; 1234.5678f -> {"1234567749023438", 4}.
struct DecimalForm {
  char digits[16];
  int count = 0;     // digits in use, 1 to 16
  int exponent = 0;
  bool negative = false;
};
DecimalForm decimal_form(float v);

// The same 16 digits as one integer, for the magnitudes a report shows:
// |v| = q × 10^(exponent - count), q of exactly `count` digits (1 to 16,
// trailing zeros kept, the first non-zero unless q is 0). Zero gives q = 0,
// count 1, exponent 0. False, and nothing set, for the magnitudes the
// 128-bit expansion does not reach (about 2^-21 and below, 2^127 and up).
// 1234.5678f -> {1234567749023438, 16, 4}; 0.5f -> {5, 1, 0}.
struct DecimalDigits {
  std::uint64_t q = 0;
  int count = 1;
  int exponent = 0;
  bool negative = false;
};
bool decimal_digits(float v, DecimalDigits& out);
// The same form by way of the library's exact digits of the double: the
// route for every value, which decimal_form takes for the magnitudes its
// integer expansion does not reach.
DecimalForm decimal_form_general(float v);

// M × 10^T in extended precision: M exactly, then for each octal digit k
// of |T| from the lowest, at position n = 0, 1, 2, a product with the
// extended value nearest to 10^(±k·8^n), rounded after each product.
// T must already be clamped to -346..314.
runtime::extended scale_by_power_of_ten(std::uint64_t m, int t);

}  // namespace floodeval::recordio
