// x**n as exponential of logarithm, written once over a backend's steps
// (x87_extended.h, soft_extended.h): y = n·log2|x|, split into integer and
// fraction, 2^f from the fraction, scaled by 2^i. The power operation runs
// it on the selected backend; the differential test runs it on both.
#pragma once

#include <cstdint>

#include "runtime/extended_format.h"

namespace floodeval::runtime {

// The result, or the math error that replaces it (sing: a zero base with
// a negative exponent; overflow: beyond the extended range).
enum class PowerError : std::uint8_t { none, sing, overflow };

template <class V>
struct PowerOutcome {
  V value;
  PowerError error = PowerError::none;
};

template <class B>
PowerOutcome<typename B::Value> power_algorithm(typename B::Value x, std::int32_t n) {
  using V = typename B::Value;
  const V one = B::from_int32(1);
  if (n == 0) return {one};
  // A subnormal base counts as zero.
  if (B::is_zero(x) || B::is_subnormal(x)) {
    if (n > 0) return {B::from_int32(0)};
    return {one, PowerError::sing};
  }
  const bool negate = B::is_negative(x) && (n % 2 != 0);
  x = B::magnitude(x);

  const V y = B::log2_times(x, n);
  if (B::compare(B::magnitude(y), B::from_int32(16384)) >= 0) {
    if (B::is_negative(y)) return {B::from_int32(0)};
    return {one, PowerError::overflow};
  }
  const V i = B::round_to_integer(y);
  const V f = B::sub(y, i).value;  // exact: |f| ≤ 0.5 and f shares y's exponent range
  V u = B::add(B::exp2_minus_one(B::magnitude(f)), one).value;
  if (B::is_negative(f) && !B::is_zero(f)) u = B::div(one, u).value;
  if (!B::is_zero(i)) {
    const Checked<V> scaled = B::scale(u, i);
    if (scaled.fault != Fault::none) return {u, PowerError::overflow};
    u = scaled.value;
  }
  if (negate) u = B::negate(u);
  return {u};
}

}  // namespace floodeval::runtime
