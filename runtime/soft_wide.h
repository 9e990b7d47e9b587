// Inside the software backend: the working values of its logarithm and
// exponential, 128-bit significands with an exponent, and the logarithm
// itself in that precision.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/soft_rounding.h"

namespace floodeval::runtime::soft_detail {

// A working value: sig × 2^(exp − 127) with the top bit of sig set, or
// zero (sig = 0). Every operation truncates to 128 bits; the callers keep
// clear of cancellation, so each step adds at most a few 2^-128 of
// relative error.
struct Wide {
  u128 sig = 0;
  int exp = 0;
  bool negative = false;
};

// m × 2^e.
constexpr Wide wide(u128 m, int e, bool negative = false) {
  if (m == 0) return {};
  const int s = clz128(m);
  return {shift_left(m, s), e + 127 - s, negative};
}

constexpr Wide wide_integer(std::int64_t v) {
  return wide(static_cast<u128>(v < 0 ? -static_cast<u128>(v) : static_cast<u128>(v)), 0, v < 0);
}

constexpr Wide mul_wide(Wide a, Wide b) {
  if (a.sig == 0 || b.sig == 0) return {};
  const auto ah = static_cast<std::uint64_t>(a.sig >> 64);
  const auto al = static_cast<std::uint64_t>(a.sig);
  const auto bh = static_cast<std::uint64_t>(b.sig >> 64);
  const auto bl = static_cast<std::uint64_t>(b.sig);
  const u128 hl = mul_64x64(ah, bl);
  const u128 lh = mul_64x64(al, bh);
  const u128 mid = (mul_64x64(al, bl) >> 64) + static_cast<std::uint64_t>(hl) + static_cast<std::uint64_t>(lh);
  u128 high = mul_64x64(ah, bh) + (hl >> 64) + (lh >> 64) + (mid >> 64);
  int e = a.exp + b.exp + 1;
  if (high >> 127 == 0) {
    high = (high << 1) | (static_cast<std::uint64_t>(mid) >> 63);
    --e;
  }
  return {high, e, a.negative != b.negative};
}

constexpr Wide add_wide(Wide a, Wide b) {
  if (b.sig == 0) return a;
  if (a.sig == 0) return b;
  if (a.exp < b.exp || (a.exp == b.exp && a.sig < b.sig)) std::swap(a, b);
  const int d = a.exp - b.exp;
  const u128 aligned = d >= 128 ? 0 : shift_right(b.sig, d);
  if (a.negative == b.negative) {
    const u128 s = a.sig + aligned;
    if (s < a.sig) return {(s >> 1) | (u128{1} << 127), a.exp + 1, a.negative};
    return {s, a.exp, a.negative};
  }
  return wide(a.sig - aligned, a.exp - 127, a.negative);
}

constexpr Wide negated(Wide a) { return {a.sig, a.exp, !a.negative}; }

// a / d for a small positive integer d.
constexpr Wide div_small(Wide a, std::uint32_t d) {
  const u128 q = a.sig / d;
  const u128 r = a.sig % d;
  const int s = clz128(q);  // at most 32
  const u128 more = (r << s) / d;
  return {(q << s) | more, a.exp - s, a.negative};
}

// 1/a by Newton's iteration from a double's quotient: an error of 2^-52,
// then 2^-104, then the working precision.
constexpr Wide reciprocal(Wide a) {
  const double top = static_cast<double>(static_cast<std::uint64_t>(a.sig >> 64)) * 0x1p-63;
  const auto start = static_cast<std::uint64_t>((1.0 / top) * 0x1p63);
  Wide x = wide(start, -63 - a.exp, a.negative);
  const Wide two = wide_integer(2);
  for (int i = 0; i < 2; ++i) x = mul_wide(x, add_wide(two, negated(mul_wide(a, x))));
  return x;
}

inline constexpr Wide ln2 = [] {
  // 2·atanh(1/3) = 2·(s + s^3/3 + s^5/5 + ...), s = 1/3.
  Wide term = div_small(wide_integer(1), 3);
  Wide sum;
  for (std::uint32_t j = 0; j < 64; ++j) {
    sum = add_wide(sum, div_small(term, 2 * j + 1));
    term = div_small(term, 9);
  }
  ++sum.exp;
  return sum;
}();
// w rounded once to extended.
inline Value round_wide(Wide w) {
  if (w.sig == 0) return signed_zero(w.negative);
  return round_to_extended(w.negative, w.sig, w.exp - 127).value;
}

// log2 x in the working precision, for a positive normal x: its relative
// error stays near 2^-115.
Wide log2_wide(Value x);

}  // namespace floodeval::runtime::soft_detail
