// The software backend's steps of the power operation. The logarithm and
// the exponential are computed in a working precision of 128 bits (their
// error stays near 2^-115, relative) and rounded once to extended: the
// correctly rounded result unless the exact value lies within that error
// of a rounding boundary. The x87's FYL2X and F2XM1 are good to about one
// unit in the last place, so now and then the two differ in the last bit.
#include <array>
#include <bit>

#include "runtime/soft_wide.h"

namespace floodeval::runtime {

using soft_detail::clz128;
using soft_detail::mul_64x64;
using soft_detail::shift_left;
using soft_detail::shift_right;
using Value = SoftExtended::Value;
using soft_detail::u128;
using soft_detail::Wide;
using soft_detail::wide;
using soft_detail::wide_integer;
using soft_detail::mul_wide;
using soft_detail::add_wide;
using soft_detail::negated;
using soft_detail::div_small;
using soft_detail::reciprocal;
using soft_detail::ln2;
using soft_detail::round_wide;

namespace {

// Fixed-point fractions: F stands for F·2^-128, in [0, 1). A product is
// cut to 128 bits with no normalising, so each step costs three word
// products and a few additions, where the working values take four
// and also count leading zeros, shift and compare exponents.
constexpr u128 fraction_of(Wide w) {
  if (w.sig == 0 || w.exp < -128) return 0;
  return w.sig >> (-w.exp - 1);  // w < 1: w.exp ≤ −1
}

// a·b·2^-128, cut, and without the product of the two low halves: at
// most two units of 2^-128 below the exact product.
constexpr u128 mul_fractions(u128 a, u128 b) {
  const auto ah = soft_detail::high_of(a);
  const auto al = soft_detail::low_of(a);
  const auto bh = soft_detail::high_of(b);
  const auto bl = soft_detail::low_of(b);
  const u128 hl = mul_64x64(ah, bl);
  const u128 lh = mul_64x64(al, bh);
  const u128 mid = u128{static_cast<std::uint64_t>(hl)} + static_cast<std::uint64_t>(lh);
  return mul_64x64(ah, bh) + (hl >> 64) + (lh >> 64) + (mid >> 64);
}

template <std::size_t N>
constexpr std::array<u128, N> fractions_of(const std::array<Wide, N>& t, std::size_t first = 0) {
  std::array<u128, N> f{};
  for (std::size_t j = first; j < N; ++j) f[j] = fraction_of(t[j]);
  return f;
}

constexpr Wide log2_e = reciprocal(ln2);

template <std::size_t N>
constexpr Wide horner(const std::array<Wide, N>& c, Wide x) {
  Wide p = c[N - 1];
  for (std::size_t j = N - 1; j-- > 0;) p = add_wide(mul_wide(p, x), c[j]);
  return p;
}

template <std::size_t N>
constexpr std::array<Wide, N> reciprocals(int step, int first) {
  std::array<Wide, N> t{};
  for (std::size_t j = 0; j < N; ++j) {
    t[j] = div_small(wide_integer(1), static_cast<std::uint32_t>(first + step * static_cast<int>(j)));
  }
  return t;
}

// 1/(j + 1)!, j = 0, 1, ...: the series of (e^z − 1)/z.
template <std::size_t N>
constexpr std::array<Wide, N> factorial_reciprocals() {
  std::array<Wide, N> t{};
  Wide c = wide_integer(1);
  for (std::size_t j = 0; j < N; ++j) {
    c = div_small(c, static_cast<std::uint32_t>(j + 1));
    t[j] = c;
  }
  return t;
}

// The slow forms, for the tables below: ln y for y in [1/√2, √2] as
// 2·atanh(s), s = (y − 1)/(y + 1), |s| ≤ 0.1716, where 22 terms of the
// series in s² reach 2^-112; and e^z − 1 for 0 ≤ z ≤ ln(2)/2, where 24
// terms reach 2^-114.
constexpr Wide ln_slowly(Wide y) {
  const Wide one = wide_integer(1);
  const Wide s = mul_wide(add_wide(y, negated(one)), reciprocal(add_wide(y, one)));
  Wide r = mul_wide(s, horner(reciprocals<22>(2, 1), mul_wide(s, s)));
  if (r.sig != 0) ++r.exp;
  return r;
}
constexpr Wide expm1_slowly(Wide z) { return mul_wide(z, horner(factorial_reciprocals<24>(), z)); }

// The logarithm in two table steps. x = m × 2^k with m in [1, 2); the top
// seven fraction bits of m pick r1 ≈ 1/m with twelve bits, so that
// 1 + t1 = m·r1 is exact and |t1| < 2^-7; the next bits pick r2 ≈ 1/(1 + t1)
// with 24 bits, and |t2| < 2^-14 for 1 + t2 = (1 + t1)·r2. Then
// log2 x = k + log2(1/r1) + log2(1/r2) + log2(1 + t2). Where m ≥ √2 the
// first table holds log2(1/r1) − 1 and k gains 1, so that no term near 1 in
// size cancels against another near x = 1: there r1 is 1 or 1/2 exactly.
constexpr int first_bits = 7;
constexpr int first_scale = 12;  // r1 = R1 / 2^12
constexpr int second_scale = 24;  // r2 = R2 / 2^24
constexpr int second_step = 14;   // the second index counts t1 in 2^-14
constexpr int second_reach = 130;  // |t1| · 2^14 stays below this

struct LogEntry {
  std::uint32_t r;  // R1 or R2
  Wide log2_of_inverse;
  int carry;  // 1 where the entry stands for log2(1/r1) − 1
};

constexpr std::array<LogEntry, 1 << first_bits> first_table = [] {
  std::array<LogEntry, 1 << first_bits> t{};
  constexpr std::uint64_t sqrt2_in_128ths = 53;  // 1 + 53.5/128 > √2
  for (std::uint32_t j = 0; j < t.size(); ++j) {
    // The middle of the interval of m, 1 + (j + 1/2)/128, except at the
    // two ends next to 1.
    const std::uint64_t middle = 256 + 2 * j + 1;  // in 256ths
    auto r = static_cast<std::uint32_t>(((std::uint64_t{1} << (first_scale + 8)) + middle / 2) / middle);
    if (j == 0) r = 1u << first_scale;
    if (j == t.size() - 1) r = 1u << (first_scale - 1);
    const int carry = j >= sqrt2_in_128ths ? 1 : 0;
    // log2(1/r) − carry = −log2(r·2^carry), r·2^carry in [1/√2, √2].
    const Wide y = wide(r, carry - first_scale);
    t[j] = {r, negated(mul_wide(ln_slowly(y), log2_e)), carry};
  }
  return t;
}();

constexpr std::array<LogEntry, 2 * second_reach + 1> second_table = [] {
  std::array<LogEntry, 2 * second_reach + 1> t{};
  for (int i = -second_reach; i <= second_reach; ++i) {
    // r2 = 1/(1 + i·2^-14), to 24 bits.
    const std::uint64_t denominator = (std::uint64_t{1} << second_step) + static_cast<std::uint64_t>(i + (1 << 20)) -
                                      (std::uint64_t{1} << 20);
    const auto r = static_cast<std::uint32_t>(
        ((std::uint64_t{1} << (second_scale + second_step)) + denominator / 2) / denominator);
    t[static_cast<std::size_t>(i + second_reach)] = {r, negated(mul_wide(ln_slowly(wide(r, -second_scale)), log2_e)), 0};
  }
  return t;
}();

// (−1)^j/(j + 1): the series of ln(1 + t)/t; for |t| < 2^-14 nine terms
// reach 2^-120.
constexpr std::array<Wide, 9> log1p_series = [] {
  std::array<Wide, 9> t = reciprocals<9>(1, 1);
  for (std::size_t j = 1; j < t.size(); j += 2) t[j] = negated(t[j]);
  return t;
}();

// The exponential in two table steps: a = j1/64 + j2/4096 + c with
// 0 ≤ c < 2^-12, and 2^a − 1 = e12 + (1 + e12)(2^c − 1), e12 = e1 + e2 +
// e1·e2 from the tabled e1 = 2^(j1/64) − 1 and e2 = 2^(j2/4096) − 1: a sum
// of positive terms, with nothing to cancel. 2^c − 1 = e^z − 1 with
// z = c·ln 2 < 2^-12.5, where nine terms reach 2^-118.
constexpr std::array<Wide, 33> exp_first_table = [] {
  std::array<Wide, 33> t{};
  for (std::size_t j = 0; j < t.size(); ++j) t[j] = expm1_slowly(mul_wide(wide(j, -6), ln2));
  return t;
}();
constexpr std::array<Wide, 64> exp_second_table = [] {
  std::array<Wide, 64> t{};
  for (std::size_t j = 0; j < t.size(); ++j) t[j] = expm1_slowly(mul_wide(wide(j, -12), ln2));
  return t;
}();
constexpr std::array<Wide, 9> expm1_series = factorial_reciprocals<9>();

// The same tables and series as fractions, for the fixed-point form.
constexpr std::array<u128, 33> exp_first_fractions = fractions_of(exp_first_table);
constexpr std::array<u128, 64> exp_second_fractions = fractions_of(exp_second_table);
// Its first term, 1/1!, is no fraction: it is added as z itself. The
// terms from 1/4! on are summed in 64-bit fractions (units of 2^-64):
// their sum is multiplied by z⁴ < 2^-50 in the result.
constexpr std::array<u128, 9> expm1_series_fractions = fractions_of(expm1_series, 1);
constexpr std::array<std::uint64_t, 9> expm1_series_short = [] {
  std::array<std::uint64_t, 9> t{};
  for (std::size_t j = 0; j < t.size(); ++j) t[j] = soft_detail::high_of(expm1_series_fractions[j]);
  return t;
}();
constexpr u128 ln2_fraction = fraction_of(ln2);

}  // namespace

namespace soft_detail {

// log2 x in the working precision.
Wide log2_wide(Value x) {
  const soft_detail::Unpacked u = soft_detail::unpack(x);
  const int s = std::countl_zero(u.significand);
  const std::uint64_t sig = u.significand << s;
  const LogEntry& first = first_table[(sig >> (63 - first_bits)) & ((1u << first_bits) - 1)];
  const int k = u.exponent - s + 63 + first.carry;
  // 1 + t1 = sig·R1 / 2^75, exact.
  const u128 p1 = mul_64x64(sig, first.r);
  const u128 one1 = u128{1} << (63 + first_scale);
  const bool t1_negative = p1 < one1;
  const u128 t1 = t1_negative ? one1 - p1 : p1 - one1;
  // The index: t1 in units of 2^-14, rounded.
  const int shift1 = 63 + first_scale - second_step;
  auto steps = static_cast<int>((t1 + (u128{1} << (shift1 - 1))) >> shift1);
  if (t1_negative) steps = -steps;
  const LogEntry& second = second_table[static_cast<std::size_t>(steps + second_reach)];
  // 1 + t2 = (1 + t1)·R2 / 2^24, exact in 100 bits (p1 has 76).
  const u128 p2 = mul_64x64(static_cast<std::uint64_t>(p1), second.r) +
                  (u128{static_cast<std::uint64_t>(p1 >> 64) * second.r} << 64);
  const u128 one2 = one1 << second_scale;
  const bool t2_negative = p2 < one2;
  const Wide t2 = wide(t2_negative ? one2 - p2 : p2 - one2, -(63 + first_scale + second_scale), t2_negative);
  const Wide log2_1p = mul_wide(mul_wide(t2, horner(log1p_series, t2)), log2_e);
  return add_wide(add_wide(wide_integer(k), first.log2_of_inverse), add_wide(second.log2_of_inverse, log2_1p));
}

}  // namespace soft_detail

Value SoftExtended::log2_times(Value x, std::int32_t n) {
  Wide y = mul_wide(soft_detail::log2_wide(x), wide_integer(n));
  // log2 1 is +0, so the product is a zero with the sign of n.
  if (y.sig == 0) y.negative = n < 0;
  return round_wide(y);
}

namespace soft_detail {

bool rounds_clear_of_midpoints(u128 m) {
  const int lead = 127 - clz128(m);
  const u128 rest = m & (shift_left(1, lead - 63) - 1);
  const u128 half = shift_left(1, lead - 64);
  const u128 margin = shift_left(1, lead - 88);
  return rest > half ? rest - half > margin : half - rest > margin;
}

Value exp2_minus_one_in_working_precision(Value f) {
  if (SoftExtended::is_zero(f)) return f;
  const soft_detail::Unpacked u = soft_detail::unpack(f);
  Wide e12;
  Wide c;
  if (u.exponent < -64 - 12) {
    c = wide(u.significand, u.exponent);  // below 2^-12: no table step
  } else {
    // f as a fixed-point fraction of 127 bits: exact, since here f's last
    // bit is 2^-76 or above, and f ≤ 1/2.
    const u128 a = shift_left(u.significand, 127 + u.exponent);
    const auto j1 = static_cast<std::size_t>(a >> (127 - 6));
    const auto j2 = static_cast<std::size_t>((a >> (127 - 12)) & 63);
    c = wide(a & ((u128{1} << (127 - 12)) - 1), -127);
    const Wide e1 = exp_first_table[j1];
    const Wide e2 = exp_second_table[j2];
    e12 = add_wide(add_wide(e1, e2), mul_wide(e1, e2));
  }
  const Wide z = mul_wide(c, ln2);
  const Wide em = mul_wide(z, horner(expm1_series, z));
  return round_wide(add_wide(e12, mul_wide(add_wide(wide_integer(1), e12), em)));
}

}  // namespace soft_detail

// The same steps in fixed point where f ≥ 2^-13, with the same tables and
// the same nine terms of the series: the two results differ by the
// arithmetic's cuts only, below 2^-111 (the terms summed in 64 bits are
// off by a few units of 2^-64 there, times z⁴ < 2^-50; the rest by a few
// units of 2^-128 each), while the result is 2^-13.6 or more. Where the
// fixed-point result lies further than 2^-88 of itself from a midpoint
// between two extended values (2^-101.6 or more, a thousand times that
// difference), the working-precision result rounds to the same value;
// nearer (about once in 2^23 values), the working precision decides.
Value SoftExtended::exp2_minus_one(Value f) {
  if (is_zero(f)) return f;
  const soft_detail::Unpacked u = soft_detail::unpack(f);
  if (u.exponent < -64 - 12) return soft_detail::exp2_minus_one_in_working_precision(f);
  // f with 128 fraction bits: exact, as above, and f ≤ 1/2.
  const u128 a = shift_left(u.significand, 128 + u.exponent);
  const u128 c = a & ((u128{1} << (128 - 12)) - 1);
  const u128 e1 = exp_first_fractions[static_cast<std::size_t>(a >> (128 - 6))];
  const u128 e2 = exp_second_fractions[static_cast<std::size_t>((a >> (128 - 12)) & 63)];
  const u128 e12 = e1 + e2 + mul_fractions(e1, e2);
  const u128 z = mul_fractions(c, ln2_fraction);
  // (e^z − 1)/z − 1 = z/2! + z²/3! + ...: no term reaches 1.
  const std::uint64_t z_short = soft_detail::high_of(z);
  std::uint64_t p_short = expm1_series_short[8];
  for (std::size_t j = 8; j-- > 3;) p_short = soft_detail::high_of(mul_64x64(p_short, z_short)) + expm1_series_short[j];
  u128 p = mul_fractions(soft_detail::join(p_short, 0), z) + expm1_series_fractions[2];
  p = mul_fractions(p, z) + expm1_series_fractions[1];
  const u128 em = z + mul_fractions(z, mul_fractions(p, z));
  const u128 result = e12 + em + mul_fractions(e12, em);
  if (!soft_detail::rounds_clear_of_midpoints(result)) return soft_detail::exp2_minus_one_in_working_precision(f);
  return soft_detail::round_to_extended(false, result, -128).value;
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
  const u128 rest = m & (shift_left(1, shift) - 1);
  const u128 half = shift_left(1, shift - 1);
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
