// The hardware backend of `extended`: `long double` on the x87, the same
// steps under the same names as the software backend (soft_extended.h).
// The run's control word masks every exception, so each step tests its own
// result: an infinity is an overflow, a NaN an invalid operation.
#pragma once

#include "runtime/extended_format.h"

#if FLOODEVAL_HAS_X87

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace floodeval::runtime {

struct X87Extended {

  using Value = long double;

  static Value from_int32(std::int32_t v) { return static_cast<long double>(v); }
  static Value from_float(float v) { return static_cast<long double>(v); }
  static Value from_double(double v) { return static_cast<long double>(v); }
  static Value from_parts(std::uint64_t significand, int exponent) {
    if (significand == 0) return 0.0L;
    // A normal result is put together from its fields; the others, rare,
    // go through the library's scaling.
    const int shift = std::countl_zero(significand);
    const int biased = exponent + 63 - shift + 16383;
    if (biased <= 0 || biased >= 0x7FFF) {
      return std::ldexp(static_cast<long double>(significand), exponent);
    }
    return from_bits({static_cast<std::uint16_t>(biased), significand << shift});
  }

  static Value from_bits(ExtendedBits b) {
    long double v = 0.0L;
    std::memcpy(&v, &b.significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &b.sign_exponent, 2);
    return v;
  }
  static ExtendedBits bits_of(Value v) {
    ExtendedBits b;
    std::memcpy(&b.significand, &v, 8);
    std::memcpy(&b.sign_exponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
    return b;
  }

  static Checked<Value> checked(long double r) {
    if (std::isinf(r)) return {r, Fault::overflow};
    if (std::isnan(r)) return {r, Fault::invalid};
    return {r};
  }

  static Checked<Value> add(Value a, Value b) { return checked(a + b); }
  static Checked<Value> sub(Value a, Value b) { return checked(a - b); }
  static Checked<Value> mul(Value a, Value b) { return checked(a * b); }
  static Checked<Value> div(Value a, Value b) {
    if (b == 0.0L) return {a / b, a == 0.0L ? Fault::invalid : Fault::divide_by_zero};
    return checked(a / b);
  }
  static Value negate(Value a) { return -a; }
  static Value magnitude(Value a) { return std::fabs(a); }

  static int compare(Value a, Value b) { return a < b ? -1 : a > b ? 1 : 0; }
  static bool is_zero(Value a) { return a == 0.0L; }
  static bool is_negative(Value a) { return std::signbit(a); }
  // Not zero and below the smallest normal: two comparisons, where the
  // classification takes several.
  static bool is_subnormal(Value a) { return a != 0.0L && std::fabs(a) < LDBL_MIN; }
  static bool is_infinite(Value a) { return std::isinf(a); }

  static double to_double(Value a) { return static_cast<double>(a); }
  static Checked<float> to_single(Value a) {
    const float r = static_cast<float>(a);
    return {r, std::isinf(r) ? Fault::overflow : Fault::none};
  }

  static Checked<std::int64_t> to_int64_toward_zero(Value a) {
    // 2^63 is exact in extended; everything strictly inside fits an int64,
    // and −2^63 itself does too.
    if (!(a > -0x1p63L && a < 0x1p63L) && a != -0x1p63L) return {0, Fault::invalid};
    // The conversion truncates toward zero whatever the run's rounding
    // setting, so no control-word change is needed here.
    return {static_cast<std::int64_t>(a)};
  }

  // n · log2(x), one rounding.
  static Value log2_times(Value x, std::int32_t n) {
    long double r;
    __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(static_cast<long double>(n)) : "st(1)");
    return r;
  }
  // Nearest integer, ties to even (the run's rounding).
  static Value round_to_integer(Value y) {
    long double r;
    __asm__("frndint" : "=t"(r) : "0"(y));
    return r;
  }
  // 2^f − 1 for |f| ≤ 1.
  static Value exp2_minus_one(Value f) {
    long double r;
    __asm__("f2xm1" : "=t"(r) : "0"(f));
    return r;
  }
  // u · 2^i for an integral i; exact unless the range is left.
  static Checked<Value> scale(Value u, Value i) {
    long double r;
    __asm__("fscale" : "=t"(r) : "0"(u), "u"(i));
    return {r, std::isinf(r) ? Fault::overflow : Fault::none};
  }

};

}  // namespace floodeval::runtime

#endif
