// The software backend's series of powers (power_series.h).
//
// Fixed point in units of 2^-120 for y and its parts, 2^-127 for 2^|f|.
// The error of the formed 2^|f| − 1, against the exact value of the power
// operation's F2XM1 step:
//   - y's rounding error δ = y − n·log2 x is taken as y − n·L, with L the
//     128-bit logarithm (relative error near 2^-115): off by at most
//     |y|·2^-113 < 2^-107 for |y| < 64, so 2^δ is off by less than 2^-107;
//   - 2^δ is taken as 1 + δ·ln 2 (|δ| < 2^-58: the square term is below
//     2^-117), with its product cut to 64 bits (2^-118);
//   - x^k and x^-k are cut to 128 bits at each product, and 1/x is good
//     to a few 2^-127: at most k·2^-124 of relative error, below 2^-112
//     for k up to 4096.
// In all under 2^-106, where the backend's own F2XM1 is within 2^-111 of
// the exact value. So where the formed value lies further than 2^-98 from
// every midpoint between two extended values, both round to the same one;
// nearer, and for |f| below 2^-28, where 2^|f| − 1 loses the bits that
// bound needs, the power operation decides.
#include "runtime/power_series.h"

namespace floodeval::runtime {

using soft_detail::high_of;
using soft_detail::mul_64x64;
using soft_detail::mul_wide;
using soft_detail::shift_left;
using soft_detail::shift_right;
using soft_detail::u128;
using soft_detail::Wide;
using soft_detail::wide;
using soft_detail::wide_integer;

namespace {

__extension__ typedef __int128 i128;

constexpr std::int32_t longest_series = 4096;
constexpr std::uint64_t ln2_64 = 0xB17217F7D1CF79ABu;  // ln 2 · 2^64, cut

// b^n by squaring, n ≥ 1.
Wide power_wide(Wide b, std::int32_t n) {
  Wide r = wide_integer(1);
  for (;;) {
    if ((n & 1) != 0) r = mul_wide(r, b);
    n >>= 1;
    if (n == 0) return r;
    b = mul_wide(b, b);
  }
}

// Whether m (units of 2^-127) lies further than 2^-98 from every midpoint
// between two extended values. m ≥ 2^95.
bool clear_of_midpoints(u128 m) {
  const int low = 127 - soft_detail::clz128(m) - 63;  // the bits below the 64 kept
  const u128 rest = m & (shift_left(1, low) - 1);
  const u128 half = shift_left(1, low - 1);
  const u128 distance = rest > half ? rest - half : half - rest;
  return distance > (u128{1} << 29);
}

// A positive normal u in [1/2, 2) scaled by 2^i: exact, as FSCALE is, for
// the |i| ≤ 64 of a series.
SoftExtended::Value scaled_unit(SoftExtended::Value u, std::int32_t i) {
  return {static_cast<std::uint16_t>(u.sign_exponent + i), u.significand};
}

}  // namespace

SoftPowerSeries::SoftPowerSeries(Value x) : x_(x) {
  // Positive normal bases in [1/2, 2) other than 1: 0 < |log2 x| < 1.
  if (x == SoftExtended::from_int32(1)) return;
  const int biased = x.sign_exponent;
  formed_here_ = biased == 0x3FFE || biased == 0x3FFF;
}

// The logarithm and the steps, taken at the first power the series forms:
// a series whose powers are all certified elsewhere never needs them.
void SoftPowerSeries::prepare() {
  const soft_detail::Unpacked u = soft_detail::unpack(x_);
  log2_x_ = soft_detail::log2_wide(x_);
  up_step_ = wide(u.significand, u.exponent);
  down_step_ = soft_detail::reciprocal(up_step_);
  up_ = down_ = wide_integer(1);
  prepared_ = true;
}

PowerOutcome<SoftExtended::Value> SoftPowerSeries::power(std::int32_t n) {
  using B = SoftExtended;
  if (!formed_here_ || n < 1 || n > longest_series) return power_algorithm<B>(x_, n);
  if (!prepared_) prepare();
  const auto formed = [&](Value u, std::int32_t i) {
    ++formed_;
    return PowerOutcome<Value>{scaled_unit(u, i)};
  };

  if (n == k_ + 1) {
    up_ = mul_wide(up_, up_step_);
    down_ = mul_wide(down_, down_step_);
  } else {
    up_ = power_wide(up_step_, n);
    down_ = power_wide(down_step_, n);
  }
  k_ = n;

  // y as the backend's FYL2X gives it: n·L in 128 bits, rounded once.
  const Wide t = mul_wide(log2_x_, wide_integer(n));
  const Value y = soft_detail::round_wide(t);
  const int y_exponent = (y.sign_exponent & 0x7FFF) - soft_detail::extended_bias;  // |y| in [2^e, 2^(e+1))
  if (y_exponent < -40 || y_exponent > 5) return power_algorithm<B>(x_, n);
  // |y| and |n·L| in units of 2^-120: exact, and cut below 2^-120.
  const u128 y_units = shift_left(y.significand, y_exponent + 57);
  const u128 t_units = shift_right(t.sig, 7 - t.exp);
  // y's integer, ties to even, and the rest, f = y − i.
  auto whole = static_cast<std::int32_t>(y_units >> 120);
  const u128 part = y_units & ((u128{1} << 120) - 1);
  const u128 half = u128{1} << 119;
  if (part > half || (part == half && (whole & 1) != 0)) ++whole;
  i128 f = static_cast<i128>(y_units) - (static_cast<i128>(whole) << 120);
  i128 delta = static_cast<i128>(y_units) - static_cast<i128>(t_units);
  if (t.negative) {
    whole = -whole;
    f = -f;
    delta = -delta;
  }
  const Value one = B::from_int32(1);
  // 2^0 − 1 = +0, and 1 + 0 = 1.
  if (f == 0) return formed(one, whole);

  const bool f_negative = f < 0;
  if ((f_negative ? -f : f) < (i128{1} << 92)) return power_algorithm<B>(x_, n);
  // 2^|f| = x^n·2^-i·2^δ, or x^-n·2^i·2^-δ, in [1, 2) in units of 2^-127.
  const Wide& p = f_negative ? down_ : up_;
  const i128 s = f_negative ? -delta : delta;
  if (p.exp != (f_negative ? -whole : whole) || s >= (i128{1} << 62) || s <= -(i128{1} << 62)) return power_algorithm<B>(x_, n);
  const auto s_magnitude = static_cast<std::uint64_t>(s < 0 ? -s : s);
  const u128 correction = mul_64x64(high_of(mul_64x64(high_of(p.sig), s_magnitude)), ln2_64) >> 56;
  const u128 two_to_f = s < 0 ? p.sig - correction : p.sig + correction;
  const u128 unit = u128{1} << 127;
  if (two_to_f <= unit + (u128{1} << 95)) return power_algorithm<B>(x_, n);
  const u128 e = two_to_f - unit;
  if (!clear_of_midpoints(e)) return power_algorithm<B>(x_, n);
  // F2XM1's result, rounded: not a tie, since e is clear of midpoints.
  // Then the power operation's last steps, 1 + e and 1/u, each rounded
  // once as the backend's sum and quotient round them: in words here, as
  // their operands are known to be in (0, 1/2) and (1, 3/2), where the
  // general operations would cost a tenth of the run more.
  const int low = 127 - soft_detail::clz128(e) - 63;
  const u128 e_rounded = shift_left(shift_right(e, low) + (shift_right(e, low - 1) & 1), low);
  // e's last bit is 2^-95 or above: the sum is exact in 128 bits, and its
  // rounding to 64 bits the only one.
  const u128 sum = unit + e_rounded;
  constexpr std::uint64_t half_word = std::uint64_t{1} << 63;
  std::uint64_t u = high_of(sum);
  const std::uint64_t u_rest = soft_detail::low_of(sum);
  if (u_rest > half_word || (u_rest == half_word && (u & 1) != 0)) ++u;  // u < 1.5·2^63: no carry
  if (!f_negative) return formed({0x3FFF, u}, whole);
  // 1/u: u is in (1, 1.5), so 2^127/u is a 64-bit quotient.
  std::uint64_t rest = 0;
  std::uint64_t q = soft_detail::divide_128_by_64(half_word, 0, u, &rest);
  if (rest > u - rest || (rest == u - rest && (q & 1) != 0)) ++q;  // 1/u < 1: no carry
  return formed({0x3FFE, q}, whole);
}

}  // namespace floodeval::runtime
