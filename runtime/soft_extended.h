// The software backend of `extended`: the x87 double-extended arithmetic in
// integers, for machines whose `long double` is another format. Every
// result is the one the x87 gives with a 64-bit significand, round to
// nearest (ties to even) and underflow masked: subnormal results are
// rounded once, at their own precision, and zeros keep their IEEE signs.
//
// Examples: add(1, 2^-64) = 1 (a tie, to even); add(1, 2^-64 + 2^-100) =
// 1 + 2^-63; sub(x, x) = +0; mul(−0, 5) = −0; div(1, 0) faults
// divide_by_zero, div(0, 0) faults invalid; mul(max, 2) faults overflow.
#pragma once

#include <cstdint>

#include "runtime/extended_format.h"

namespace floodeval::runtime {

struct SoftExtended {
  // A value in the 80-bit layout. Only the operations here make one, so a
  // normal value always has its leading bit set; an infinity (exponent field
  // all ones) is only ever the value of a step that faults with overflow or
  // of a conversion that has no range check.
  using Value = ExtendedBits;
  static Value from_bits(ExtendedBits b) { return b; }
  static ExtendedBits bits_of(Value v) { return v; }

  static Value from_int32(std::int32_t v);
  static Value from_float(float v);
  static Value from_double(double v);
  // significand × 2^exponent, rounded only where it falls below the normal
  // range; beyond the range it is an infinity.
  static Value from_parts(std::uint64_t significand, int exponent);

  static Checked<Value> add(Value a, Value b);
  static Checked<Value> sub(Value a, Value b);
  static Checked<Value> mul(Value a, Value b);
  static Checked<Value> div(Value a, Value b);
  static Value negate(Value a) { return {static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000u), a.significand}; }
  static Value magnitude(Value a) { return {static_cast<std::uint16_t>(a.sign_exponent & 0x7FFFu), a.significand}; }

  // −1, 0 or 1; +0 and −0 are equal.
  static int compare(Value a, Value b);
  static bool is_zero(Value a) { return (a.sign_exponent & 0x7FFFu) == 0 && a.significand == 0; }
  static bool is_negative(Value a) { return (a.sign_exponent & 0x8000u) != 0; }
  static bool is_subnormal(Value a) { return (a.sign_exponent & 0x7FFFu) == 0 && a.significand != 0; }
  static bool is_infinite(Value a) { return (a.sign_exponent & 0x7FFFu) == 0x7FFFu; }

  // Rounded to nearest, ties to even, once, subnormals included. Beyond the
  // range a double becomes an infinity; a single faults with overflow.
  static double to_double(Value a);
  static Checked<float> to_single(Value a);

  // Truncated toward zero; a magnitude of 2^63 or more faults invalid
  // (−2^63 itself converts).
  static Checked<std::int64_t> to_int64_toward_zero(Value a);

  // The steps of the power operation.
  // n · log2(x) rounded once, for a positive finite x (FYL2X).
  static Value log2_times(Value x, std::int32_t n);
  // The nearest integer, ties to even, keeping the sign of a zero (FRNDINT).
  static Value round_to_integer(Value y);
  // 2^f − 1 for 0 ≤ f ≤ 1/2, rounded once (F2XM1).
  static Value exp2_minus_one(Value f);
  // u × 2^i for an integral i, exact unless the result leaves the normal
  // range: rounded there like any subnormal result, and an overflow fault
  // with an infinity beyond it (FSCALE).
  static Checked<Value> scale(Value u, Value i);
};

}  // namespace floodeval::runtime
