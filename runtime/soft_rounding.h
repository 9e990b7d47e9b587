// Inside the software backend: values taken apart into sign, integer
// significand and exponent, and the one rounding every result goes through.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "runtime/soft_extended.h"

namespace floodeval::runtime::soft_detail {

using Value = SoftExtended::Value;

#if !defined(__SIZEOF_INT128__)
#error "the software extended backend needs a 128-bit integer type"
#endif
__extension__ typedef unsigned __int128 u128;

constexpr int clz128(u128 m) {
  const auto high = static_cast<std::uint64_t>(m >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(m));
}

constexpr u128 join(std::uint64_t high, std::uint64_t low) { return (u128{high} << 64) | low; }
constexpr std::uint64_t high_of(u128 m) { return static_cast<std::uint64_t>(m >> 64); }
constexpr std::uint64_t low_of(u128 m) { return static_cast<std::uint64_t>(m); }

// The 128-bit steps that a 32-bit target makes into library calls: the
// 64×64-bit product, shifts by a variable count, and the division of 128
// bits by 64. WebAssembly's 32-bit target has 64-bit arithmetic but no
// wider product, and a call to the compiler's library for each of these
// costs more than the whole step written in 64-bit halves, as here.
namespace halves {

constexpr u128 mul_64x64(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu;
  const std::uint64_t a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu;
  const std::uint64_t b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0;
  const std::uint64_t p01 = a0 * b1;
  const std::uint64_t p10 = a1 * b0;
  // At most 3·(2^32 − 1): no carry is lost.
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  const std::uint64_t high = a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  return join(high, (middle << 32) | (p00 & 0xFFFFFFFFu));
}

// 0 ≤ s < 128.
constexpr u128 shift_left(u128 m, int s) {
  if (s >= 64) return join(low_of(m) << (s - 64), 0);
  if (s == 0) return m;
  return join((high_of(m) << s) | (low_of(m) >> (64 - s)), low_of(m) << s);
}
constexpr u128 shift_right(u128 m, int s) {
  if (s >= 64) return high_of(m) >> (s - 64);
  if (s == 0) return m;
  return join(high_of(m) >> s, (low_of(m) >> s) | (high_of(m) << (64 - s)));
}

// (high·2^64 + low) / d for high < d and d ≥ 2^63, in two 64-by-32-bit
// quotient digits, each estimated from the divisor's top half and
// corrected at most twice; the remainder in *rest.
constexpr std::uint64_t divide_128_by_64(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                         std::uint64_t* rest) {
  constexpr std::uint64_t base = std::uint64_t{1} << 32;
  const std::uint64_t d1 = d >> 32;
  const std::uint64_t d0 = d & 0xFFFFFFFFu;
  const std::uint64_t low1 = low >> 32;
  const std::uint64_t low0 = low & 0xFFFFFFFFu;
  std::uint64_t q1 = high / d1;
  std::uint64_t r = high - q1 * d1;
  while (q1 >= base || q1 * d0 > base * r + low1) {
    --q1;
    r += d1;
    if (r >= base) break;
  }
  const std::uint64_t middle = high * base + low1 - q1 * d;  // modulo 2^64: the true value is below d
  std::uint64_t q0 = middle / d1;
  r = middle - q0 * d1;
  while (q0 >= base || q0 * d0 > base * r + low0) {
    --q0;
    r += d1;
    if (r >= base) break;
  }
  *rest = middle * base + low0 - q0 * d;
  return q1 * base + q0;
}

}  // namespace halves

// The native 128-bit operations where the target's registers are 64 bits
// wide, the halves elsewhere; the tables built at compile time use the
// native ones everywhere, as they take the compiler fewer steps.
#if UINTPTR_MAX == UINT64_MAX
inline constexpr bool native_128 = true;
#else
inline constexpr bool native_128 = false;
#endif

constexpr u128 mul_64x64(std::uint64_t a, std::uint64_t b) {
  if (native_128 || std::is_constant_evaluated()) return u128{a} * b;
  return halves::mul_64x64(a, b);
}
constexpr u128 shift_left(u128 m, int s) {
  if (native_128 || std::is_constant_evaluated()) return m << s;
  return halves::shift_left(m, s);
}
constexpr u128 shift_right(u128 m, int s) {
  if (native_128 || std::is_constant_evaluated()) return m >> s;
  return halves::shift_right(m, s);
}
// The compiler makes a 128-bit division a call to its library's 128-by-128
// division even where the quotient fits 64 bits. The x86-64 has the
// 128-by-64 division as one instruction (high < d: the quotient cannot
// overflow it); elsewhere the halves do it.
constexpr std::uint64_t divide_128_by_64(std::uint64_t high, std::uint64_t low, std::uint64_t d,
                                         std::uint64_t* rest) {
  if (std::is_constant_evaluated()) {
    const u128 n = join(high, low);
    *rest = static_cast<std::uint64_t>(n % d);
    return static_cast<std::uint64_t>(n / d);
  }
#if defined(__x86_64__) && defined(__GNUC__)
  std::uint64_t q = 0;
  __asm__("divq %[d]" : "=a"(q), "=d"(*rest) : [d] "r"(d), "a"(low), "d"(high) : "cc");
  return q;
#else
  return halves::divide_128_by_64(high, low, d, rest);
#endif
}

// significand × 2^exponent; a subnormal has a significand below 2^63.
struct Unpacked {
  bool negative;
  std::uint64_t significand;
  int exponent;
};

constexpr int extended_bias = 16383;

inline Unpacked unpack(Value a) {
  const int biased = a.sign_exponent & 0x7FFF;
  return {SoftExtended::is_negative(a), a.significand, (biased == 0 ? 1 : biased) - extended_bias - 63};
}

inline Value signed_zero(bool negative) { return {static_cast<std::uint16_t>(negative ? 0x8000 : 0), 0}; }
inline Value infinity(bool negative) {
  return {static_cast<std::uint16_t>(negative ? 0xFFFF : 0x7FFF), 0x8000000000000000u};
}

// m × 2^e rounded once by the general route, at the result's own
// precision (m as for round_to_extended): where the result falls below the
// normal range, a subnormal, a zero of the same sign or the smallest
// normal. It rounds a normal result alike, and gives an infinity beyond
// the range, without the fault.
Checked<Value> round_below_normal(bool negative, u128 m, int e);

// keep.rest (keep's top bit set, rest the 64 bits below it, with any
// nonzero bits further down folded into its lowest bit) rounded once to
// extended, where keep's leading bit has the biased exponent given.
inline Checked<Value> round_normalized(bool negative, std::uint64_t keep, std::uint64_t rest, int biased) {
  if (biased < 1) return round_below_normal(negative, join(keep, rest), biased - extended_bias - 127);
  // Up above the half, and at the half from an odd keep.
  keep += rest > 0x8000000000000000u - (keep & 1) ? 1 : 0;
  if (keep == 0) {  // the carry out of all ones
    keep = 0x8000000000000000u;
    ++biased;
  }
  if (biased >= 0x7FFF) return {infinity(negative), Fault::overflow};
  return {{static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), keep}};
}

// m × 2^e rounded once to extended, to nearest, ties to even. m ≠ 0; when
// the exact value has nonzero bits below m's lowest bit, that bit is set
// (m must then carry at least two bits below the rounding position, which
// every caller's 128-bit m does). Beyond the range: an infinity and the
// overflow fault; below it: a subnormal or a zero of the same sign.
inline Checked<Value> round_to_extended(bool negative, u128 m, int e) {
  // The usual case inline: a normal result, rounded at bit 64 of the
  // normalized m (a sticky bit of m stays below bit 63 there, since the
  // callers that fold one give an m of at least 2^125).
  const int s = clz128(m);
  const int biased = e - s + 127 + extended_bias;
  if (biased < 1) return round_below_normal(negative, m, e);
  const u128 n = shift_left(m, s);
  return round_normalized(negative, high_of(n), low_of(n), biased);
}


// Whether m·2^e, for any e, lies further than 2^-88 of itself from every
// midpoint between two adjacent extended values: then any value within
// that distance rounds to the same extended value. m ≥ 2^100.
bool rounds_clear_of_midpoints(u128 m);

// The power operation's F2XM1 computed in the working precision
// throughout: what the faster form in fixed point must round alike.
Value exp2_minus_one_in_working_precision(Value f);

}  // namespace floodeval::runtime::soft_detail
