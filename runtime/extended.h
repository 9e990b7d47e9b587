// `extended`: the x87 double-extended value every intermediate result is
// held in. Stores into singles are explicit (`store_single`), so each
// rounding to single precision is visible where it happens.
//
// Invalid operation, division by zero and overflow end the run: each
// operation tests its own result before handing it out, so a faulting
// value is never stored or printed. No operand is ever infinite or NaN,
// since the operation that would make one has already ended the run.
//
// Two backends give the same results bit for bit: the x87 itself
// (x87_extended.h) where `long double` is its format, and the integer
// arithmetic of soft_extended.h elsewhere, or everywhere when the build
// sets FLOODEVAL_SOFT_EXTENDED.
#pragma once

#include <cstdint>

#include "runtime/extended_format.h"
#include "runtime/math_errors.h"
#include "runtime/soft_extended.h"
#include "runtime/x87_extended.h"

namespace floodeval::runtime {

#if FLOODEVAL_USES_SOFT_EXTENDED
using ExtendedBackend = SoftExtended;
inline constexpr bool software_extended = true;
#else
using ExtendedBackend = X87Extended;
inline constexpr bool software_extended = false;
#endif

// Ends the run with the report of a fault; returns when there is none.
inline void check_fault(Fault fault) {
  switch (fault) {
    case Fault::none: return;
    case Fault::invalid: floating_point_error(FloatingPointException::invalid);
    case Fault::divide_by_zero: floating_point_error(FloatingPointException::divide_by_zero);
    case Fault::overflow: floating_point_error(FloatingPointException::overflow);
  }
}

class extended {
 public:
  using Backend = ExtendedBackend;

  extended() = default;

  // Exact loads.
  static extended from_single(float v) { return extended(Backend::from_float(v)); }
  static extended from_integer(std::int32_t v) { return extended(Backend::from_int32(v)); }
  static extended from_double(double v) { return extended(Backend::from_double(v)); }
  // significand × 2^exponent, exact for any 64-bit significand.
  static extended from_parts(std::uint64_t significand, int exponent) {
    return extended(Backend::from_parts(significand, exponent));
  }

  // The 80-bit layout on either backend: exact values for tables and tests.
  static extended from_bits(ExtendedBits b) { return extended(Backend::from_bits(b)); }
  ExtendedBits bits() const { return Backend::bits_of(v_); }

  // The backend's own value, for the power operation.
  static extended from_backend(Backend::Value v) { return extended(v); }
  Backend::Value backend_value() const { return v_; }

  friend extended operator+(extended a, extended b) { return checked(Backend::add(a.v_, b.v_)); }
  friend extended operator-(extended a, extended b) { return checked(Backend::sub(a.v_, b.v_)); }
  friend extended operator*(extended a, extended b) { return checked(Backend::mul(a.v_, b.v_)); }
  friend extended operator/(extended a, extended b) { return checked(Backend::div(a.v_, b.v_)); }
  friend extended operator-(extended a) { return extended(Backend::negate(a.v_)); }

  friend bool operator==(extended a, extended b) { return Backend::compare(a.v_, b.v_) == 0; }
  friend bool operator<(extended a, extended b) { return Backend::compare(a.v_, b.v_) < 0; }
  friend bool operator<=(extended a, extended b) { return Backend::compare(a.v_, b.v_) <= 0; }
  friend bool operator>(extended a, extended b) { return Backend::compare(a.v_, b.v_) > 0; }
  friend bool operator>=(extended a, extended b) { return Backend::compare(a.v_, b.v_) >= 0; }

  bool is_zero() const { return Backend::is_zero(v_); }
  bool is_negative() const { return Backend::is_negative(v_); }

  // Rounds to double, to nearest, ties to even; no range check (the real
  // conversion does its own).
  double to_double() const { return Backend::to_double(v_); }

 private:
  explicit extended(Backend::Value v) : v_(v) {}

  static extended checked(Checked<Backend::Value> r) {
    check_fault(r.fault);
    return extended(r.value);
  }

  Backend::Value v_{};
};

// Assignment to a real item: rounds to single, to nearest, ties to even.
// A value beyond the single range is the overflow exception.
inline float store_single(extended x) {
  const Checked<float> r = extended::Backend::to_single(x.backend_value());
  check_fault(r.fault);
  return r.value;
}

// The operations without the test of their result, for a caller that has
// shown its operands keep the result finite and its divisor non-zero (the
// loaded singles of the damage section and what two of them make stay
// below 2^300): the same value, bit for bit, as the tested operation,
// whose test could not fire.
inline extended add_in_range(extended a, extended b) {
  return extended::from_backend(extended::Backend::add(a.backend_value(), b.backend_value()).value);
}
inline extended sub_in_range(extended a, extended b) {
  return extended::from_backend(extended::Backend::sub(a.backend_value(), b.backend_value()).value);
}
inline extended mul_in_range(extended a, extended b) {
  return extended::from_backend(extended::Backend::mul(a.backend_value(), b.backend_value()).value);
}
inline extended div_in_range(extended a, extended b) {
  return extended::from_backend(extended::Backend::div(a.backend_value(), b.backend_value()).value);
}

// Truncates toward zero through a 64-bit integer and keeps the low 32
// bits; a magnitude of 2^63 or more is an invalid operation.
inline std::int32_t truncating_conversion(extended x) {
  const Checked<std::int64_t> wide = extended::Backend::to_int64_toward_zero(x.backend_value());
  check_fault(wide.fault);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide.value)));
}

}  // namespace floodeval::runtime
