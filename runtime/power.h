// x**n for an extended base and an integer exponent, as exponential of
// logarithm: y = n·log2|x|, split into integer and fraction, 2^f from the
// fraction, scaled by 2^i: FYL2X, FRNDINT, F2XM1 and FSCALE on the x87, or
// the software backend's steps of the same names.
#pragma once

#include <cstdint>

#include "runtime/extended.h"
#include "runtime/math_errors.h"
#include "runtime/power_algorithm.h"
#include "runtime/power_series.h"

namespace floodeval::runtime {

// The power operation's result, or its math error raised.
inline extended power_result(const PowerOutcome<extended::Backend::Value>& r) {
  switch (r.error) {
    case PowerError::none: break;
    case PowerError::sing: math_function_error(MathErrorKind::sing);
    case PowerError::overflow: math_function_error(MathErrorKind::overflow);
  }
  return extended::from_backend(r.value);
}

// Examples: power_operation(0, 0) = 1; (−2)**3 = −8; 1**n = 1 exactly;
// 0**−1 is the SING error; a result beyond the extended range is the
// OVERFLOW error. The result is not rounded to single. Inline: the
// economic section calls it twice a year.
inline extended power_operation(extended x, std::int32_t n) {
  return power_result(power_algorithm<extended::Backend>(x.backend_value(), n));
}

// The powers of one base, each power_operation(x, n) bit for bit and
// error for error, cheaper when taken for n = 1, 2, ... in turn
// (power_series.h).
class PowerSeries {
 public:
  explicit PowerSeries(extended x) : series_(x.backend_value()) {}
  extended power(std::int32_t n) { return power_result(series_.power(n)); }

 private:
  PowerSeriesOf<extended::Backend> series_;
};

}  // namespace floodeval::runtime
