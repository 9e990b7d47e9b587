// `extended`: the x87 double-extended value every intermediate result is
// held in. Stores into singles are explicit (`store_single`), so each
// rounding to single precision is visible where it happens.
//
// Invalid operation, division by zero and overflow end the run: each
// operation tests its own result before handing it out, so a faulting
// value is never stored or printed. No operand is ever infinite or NaN,
// since the operation that would make one has already ended the run.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/math_errors.h"

namespace floodeval::runtime {

class extended {
 public:
  constexpr extended() = default;

  // Exact loads.
  static constexpr extended from_single(float v) { return extended(static_cast<long double>(v)); }
  static constexpr extended from_integer(std::int32_t v) {
    return extended(static_cast<long double>(v));
  }
  static constexpr extended from_double(double v) { return extended(static_cast<long double>(v)); }
  // significand × 2^exponent, exact for any 64-bit significand.
  static extended from_parts(std::uint64_t significand, int exponent) {
    return extended(std::ldexp(static_cast<long double>(significand), exponent));
  }

  // The hardware value; for the backend's own helpers and for tests.
  static constexpr extended from_native(long double v) { return extended(v); }
  constexpr long double native() const { return v_; }

  friend extended operator+(extended a, extended b) { return checked(a.v_ + b.v_); }
  friend extended operator-(extended a, extended b) { return checked(a.v_ - b.v_); }
  friend extended operator*(extended a, extended b) { return checked(a.v_ * b.v_); }
  friend extended operator/(extended a, extended b) {
    if (b.v_ == 0.0L) {
      floating_point_error(a.v_ == 0.0L ? FloatingPointException::invalid
                                        : FloatingPointException::divide_by_zero);
    }
    return checked(a.v_ / b.v_);
  }
  friend extended operator-(extended a) { return extended(-a.v_); }

  friend bool operator==(extended a, extended b) { return a.v_ == b.v_; }
  friend bool operator<(extended a, extended b) { return a.v_ < b.v_; }
  friend bool operator<=(extended a, extended b) { return a.v_ <= b.v_; }
  friend bool operator>(extended a, extended b) { return a.v_ > b.v_; }
  friend bool operator>=(extended a, extended b) { return a.v_ >= b.v_; }

  bool is_zero() const { return v_ == 0.0L; }
  bool is_negative() const { return std::signbit(v_); }

  // Rounds to double, to nearest, ties to even; no range check (the real
  // conversion does its own).
  double to_double() const { return static_cast<double>(v_); }

 private:
  constexpr explicit extended(long double v) : v_(v) {}

  static extended checked(long double r) {
    if (std::isinf(r)) floating_point_error(FloatingPointException::overflow);
    if (std::isnan(r)) floating_point_error(FloatingPointException::invalid);
    return extended(r);
  }

  long double v_ = 0.0L;
};

// Assignment to a real item: rounds to single, to nearest, ties to even.
// A value beyond the single range is the overflow exception.
inline float store_single(extended x) {
  float r = static_cast<float>(x.native());
  if (std::isinf(r)) floating_point_error(FloatingPointException::overflow);
  return r;
}

// Truncates toward zero through a 64-bit integer and keeps the low 32
// bits; a magnitude of 2^63 or more is an invalid operation.
std::int32_t truncating_conversion(extended x);

}  // namespace floodeval::runtime
