// The software backend's steps of the power operation. The logarithm and
// the exponential are computed in a working precision of 128 bits (their
// error stays near 2^-120, relative) and rounded once to extended, so that
// they agree with the x87's FYL2X and F2XM1 to the last bit except where
// the exact value lies within that error of a rounding boundary.
#include <array>
#include <bit>

#include "runtime/soft_rounding.h"

namespace floodeval::runtime {

using soft_detail::clz128;
using Value = SoftExtended::Value;
using soft_detail::u128;

namespace {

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
  return {m << s, e + 127 - s, negative};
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
  const u128 hl = u128{ah} * bl;
  const u128 lh = u128{al} * bh;
  const u128 mid = ((u128{al} * bl) >> 64) + static_cast<std::uint64_t>(hl) + static_cast<std::uint64_t>(lh);
  u128 high = u128{ah} * bh + (hl >> 64) + (lh >> 64) + (mid >> 64);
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
  const u128 aligned = d >= 128 ? 0 : b.sig >> d;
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

constexpr Wide ln2 = [] {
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
constexpr Wide log2_e = reciprocal(ln2);

// 1/(2j + 1): the series of atanh(s)/s in s², for |s| ≤ 0.1716 (s² < 2^-5):
// 22 terms reach 2^-112.
constexpr int atanh_terms = 22;
constexpr std::array<Wide, atanh_terms> odd_reciprocals = [] {
  std::array<Wide, atanh_terms> t{};
  for (int j = 0; j < atanh_terms; ++j) t[j] = div_small(wide_integer(1), static_cast<std::uint32_t>(2 * j + 1));
  return t;
}();

// 1/(j + 1)!: the series of (e^z − 1)/z, for 0 ≤ z ≤ ln(2)/2 < 2^-1.5:
// 24 terms reach 2^-114.
constexpr int expm1_terms = 24;
constexpr std::array<Wide, expm1_terms> factorial_reciprocals = [] {
  std::array<Wide, expm1_terms> t{};
  Wide c = wide_integer(1);
  for (int j = 0; j < expm1_terms; ++j) {
    c = div_small(c, static_cast<std::uint32_t>(j + 1));
    t[j] = c;
  }
  return t;
}();

template <std::size_t N>
Wide horner(const std::array<Wide, N>& c, Wide x) {
  Wide p = c[N - 1];
  for (std::size_t j = N - 1; j-- > 0;) p = add_wide(mul_wide(p, x), c[j]);
  return p;
}

Value round_wide(Wide w) {
  if (w.sig == 0) return soft_detail::signed_zero(w.negative);
  return soft_detail::round_to_extended(w.negative, w.sig, w.exp - 127).value;
}

// √2 × 2^63, rounded up: the significands above it are halved so that the
// logarithm's argument lies in [1/√2, √2].
constexpr std::uint64_t sqrt2_significand = 0xB504F333F9DE6485;

}  // namespace

Value SoftExtended::log2_times(Value x, std::int32_t n) {
  soft_detail::Unpacked u = soft_detail::unpack(x);
  const int s = std::countl_zero(u.significand);
  const std::uint64_t sig = u.significand << s;
  // x = m × 2^k with m = sig/2^63 in [1, 2), then taken into [1/√2, √2]
  // so that log2 m has no cancellation against k near x = 1.
  int k = u.exponent - s + 63;
  Wide t;  // m − 1, exact
  Wide m_plus_1;
  if (sig > sqrt2_significand) {
    ++k;
    t = wide((u128{1} << 64) - sig, -64, true);  // (sig − 2^64)/2^64
    m_plus_1 = wide(u128{sig} + (u128{1} << 64), -64);
  } else {
    t = wide(sig - (std::uint64_t{1} << 63), -63);
    m_plus_1 = wide(u128{sig} + (u128{1} << 63), -63);
  }
  // ln m = 2·atanh(s) with s = (m − 1)/(m + 1).
  const Wide ratio = mul_wide(t, reciprocal(m_plus_1));
  Wide ln_m = mul_wide(ratio, horner(odd_reciprocals, mul_wide(ratio, ratio)));
  ++ln_m.exp;
  const Wide log2_x = add_wide(wide_integer(k), mul_wide(ln_m, log2_e));
  Wide y = mul_wide(log2_x, wide_integer(n));
  // log2 1 is +0, so the product is a zero with the sign of n.
  if (y.sig == 0) y.negative = n < 0;
  return round_wide(y);
}

Value SoftExtended::exp2_minus_one(Value f) {
  if (is_zero(f)) return f;
  const soft_detail::Unpacked u = soft_detail::unpack(f);
  const Wide z = mul_wide(wide(u.significand, u.exponent, u.negative), ln2);
  return round_wide(mul_wide(z, horner(factorial_reciprocals, z)));
}

Value SoftExtended::round_to_integer(Value y) {
  if (is_zero(y) || is_infinite(y)) return y;
  const soft_detail::Unpacked u = soft_detail::unpack(y);
  if (u.exponent >= 0) return y;
  const int shift = -u.exponent;
  // Below 1/2 in magnitude.
  if (shift > 64) return soft_detail::signed_zero(u.negative);
  const u128 m = u.significand;
  std::uint64_t keep = shift == 64 ? 0 : u.significand >> shift;
  const u128 rest = m & ((u128{1} << shift) - 1);
  const u128 half = u128{1} << (shift - 1);
  if (rest > half || (rest == half && (keep & 1) != 0)) ++keep;
  if (keep == 0) return soft_detail::signed_zero(u.negative);
  return soft_detail::round_to_extended(u.negative, keep, 0).value;
}

Checked<Value> SoftExtended::scale(Value u, Value i) {
  if (is_zero(u)) return {u};
  // FSCALE takes the integer part of i; the power operation passes
  // integers below 2^15 in magnitude. Far beyond the range every result is
  // an overflow or a zero, so the clamp changes none.
  std::int64_t by = to_int64_toward_zero(i).value;
  by = by > 100000 ? 100000 : by < -100000 ? -100000 : by;
  const soft_detail::Unpacked v = soft_detail::unpack(u);
  return soft_detail::round_to_extended(v.negative, v.significand, v.exponent + static_cast<int>(by));
}

}  // namespace floodeval::runtime
