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

// M × 10^T in extended precision: M exactly, then for each octal digit k
// of |T| from the lowest, at position n = 0, 1, 2, a product with the
// extended value nearest to 10^(±k·8^n), rounded after each product.
// T must already be clamped to -346..314.
runtime::extended scale_by_power_of_ten(std::uint64_t m, int t);

}  // namespace floodeval::recordio
