// The software backend's arithmetic, comparisons and conversions. Each
// result is formed exactly (or with the bits below its 128-bit working
// significand folded into a sticky bit) and rounded once.
#include <algorithm>
#include <bit>

#include "runtime/library_compat.h"
#include "runtime/soft_rounding.h"

namespace floodeval::runtime {

using soft_detail::clz128;
using soft_detail::shift_left;
using soft_detail::shift_right;
using Value = SoftExtended::Value;
using soft_detail::u128;
using soft_detail::Unpacked;
using soft_detail::unpack;

namespace {

// A binary interchange format: precision in bits, and the exponents of the
// leading bit of its smallest normal and largest finite values. The loads
// and stores take it as a template argument, so that its constants fold.
struct Format {
  int precision;
  int min_exponent;
  int max_exponent;
  constexpr int exponent_bits() const { return static_cast<int>(std::bit_width(static_cast<unsigned>(2 * max_exponent + 1))); }
};
constexpr Format extended_format{64, -16382, 16383};
constexpr Format double_format{53, -1022, 1023};
constexpr Format single_format{24, -126, 127};

// significand × 2^ulp_exponent with significand < 2^precision; a
// significand below 2^(precision − 1) is a subnormal or zero.
struct Rounded {
  std::uint64_t significand;
  int ulp_exponent;
  bool overflow;
};

Rounded round_to(Format f, u128 m, int e) {
  const int s = clz128(m);
  const int lead_exponent = e + 127 - s;
  // The bits to drop: below the precision when the result is normal, and
  // more where it is subnormal.
  const int drop = 128 - f.precision + std::max(0, f.min_exponent - lead_exponent);
  const u128 n = shift_left(m, s);  // the value is n × 2^(e − s)
  int ulp = e - s + drop;
  u128 keep;
  if (drop > 128) {
    keep = 0;  // below half the smallest subnormal
  } else {
    keep = drop == 128 ? 0 : shift_right(n, drop);
    const u128 rest = drop == 128 ? n : n & (shift_left(1, drop) - 1);
    const u128 half = shift_left(1, drop - 1);
    if (rest > half || (rest == half && (keep & 1) != 0)) ++keep;
  }
  // A carry out of the significand. A subnormal that rounds up to the
  // smallest normal needs no change: its exponent is already the smallest.
  if (keep == u128{1} << f.precision) {
    keep >>= 1;
    ++ulp;
  }
  const bool normal = keep >= u128{1} << (f.precision - 1);
  return {static_cast<std::uint64_t>(keep), ulp, normal && ulp + f.precision - 1 > f.max_exponent};
}

Value encode_extended(bool negative, Rounded r) {
  if (r.overflow) return soft_detail::infinity(negative);
  if (r.significand == 0) return soft_detail::signed_zero(negative);
  const int biased = r.significand >> 63 != 0 ? r.ulp_exponent + 63 + soft_detail::extended_bias : 0;
  return {static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), r.significand};
}

// The bits of a double or single: sign, biased exponent, fraction.
template <Format f>
std::uint64_t encode_binary(bool negative, Rounded r) {
  const int fraction_bits = f.precision - 1;
  const int bias = f.max_exponent;
  const int exponent_bits = f.exponent_bits();
  const std::uint64_t sign = negative ? std::uint64_t{1} << (fraction_bits + exponent_bits) : 0;
  if (r.overflow) return sign | (static_cast<std::uint64_t>(2 * bias + 1) << fraction_bits);
  const std::uint64_t top = std::uint64_t{1} << fraction_bits;
  const std::uint64_t biased = r.significand >= top ? static_cast<std::uint64_t>(r.ulp_exponent + fraction_bits + bias) : 0;
  return sign | (biased << fraction_bits) | (r.significand & (top - 1));
}

Value exact(bool negative, std::uint64_t significand, int exponent) {
  if (significand == 0) return soft_detail::signed_zero(negative);
  // In the normal range the value is only shifted up to its leading bit.
  const int s = std::countl_zero(significand);
  const int biased = exponent + 63 - s + soft_detail::extended_bias;
  if (biased >= 1 && biased < 0x7FFF) {
    return {static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), significand << s};
  }
  return encode_extended(negative, round_to(extended_format, significand, exponent));
}

// The bits of a normal extended value stored in a narrower format whose
// normal range holds it, or an infinity where its rounding carries past the
// largest: the significand cut to the format's precision, to nearest, ties
// to even, with its leading bit added into the exponent field, so that a
// carry out of the significand moves the exponent on by itself.
template <Format f>
std::uint64_t store_normal(bool negative, std::uint64_t significand, int lead_exponent) {
  const int drop = 64 - f.precision;
  const int fraction_bits = f.precision - 1;
  std::uint64_t keep = significand >> drop;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << drop) - 1);
  keep += rest > (std::uint64_t{1} << (drop - 1)) - (keep & 1) ? 1 : 0;
  const std::uint64_t sign = negative ? std::uint64_t{1} << (fraction_bits + f.exponent_bits()) : 0;
  return sign | ((static_cast<std::uint64_t>(lead_exponent + f.max_exponent - 1) << fraction_bits) + keep);
}

// Whether an extended value is normal and in a narrower format's normal
// range; its leading bit's exponent in *lead.
template <Format f>
bool in_normal_range(Value a, int* lead) {
  const int biased = a.sign_exponent & 0x7FFF;
  *lead = biased - soft_detail::extended_bias;
  return biased != 0 && *lead >= f.min_exponent && *lead <= f.max_exponent;
}

// x outside a double's or single's normal range, rounded to that format.
template <Format f>
Rounded round_to_binary(Value a) {
  const soft_detail::Unpacked u = unpack(a);
  return round_to(f, u.significand, u.exponent);
}

// x with exponent field all ones: an infinity or a NaN, kept as such.
Value non_finite(bool negative, std::uint64_t fraction, int fraction_bits) {
  return {static_cast<std::uint16_t>(negative ? 0xFFFF : 0x7FFF),
          0x8000000000000000u | (fraction << (63 - fraction_bits))};
}

// The bits of a double or single, widened exactly.
template <Format f>
Value from_binary(std::uint64_t bits) {
  const int fraction_bits = f.precision - 1;
  const int exponent_bits = f.exponent_bits();
  const bool negative = (bits >> (fraction_bits + exponent_bits)) != 0;
  const auto biased = static_cast<int>((bits >> fraction_bits) & ((1u << exponent_bits) - 1));
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << fraction_bits) - 1);
  if (biased == 2 * f.max_exponent + 1) return non_finite(negative, fraction, fraction_bits);
  const int subnormal_exponent = f.min_exponent - fraction_bits;
  if (biased == 0) return exact(negative, fraction, subnormal_exponent);
  // Normal in the narrower format: the same value with the leading bit
  // made explicit and the exponent rebiased.
  return {static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (biased - f.max_exponent + soft_detail::extended_bias)),
          (fraction | (std::uint64_t{1} << fraction_bits)) << (63 - fraction_bits)};
}

Checked<Value> add_magnitudes(Unpacked a, Unpacked b) {
  if (a.exponent < b.exponent) std::swap(a, b);
  const int d = a.exponent - b.exponent;
  u128 big;
  u128 small;
  int e;
  if (d <= 63) {
    big = shift_left(a.significand, d);
    small = b.significand;
    e = b.exponent;
  } else {
    // a is normal here (only normals have a larger exponent than another
    // value), so big ≥ 2^126 and the sticky bit lies far below the rounding.
    big = u128{a.significand} << 63;
    e = a.exponent - 63;
    const int shift = d - 63;
    small = shift >= 64 ? 1
                        : (b.significand >> shift) |
                              ((b.significand & ((std::uint64_t{1} << shift) - 1)) != 0 ? 1 : 0);
  }
  if (a.negative == b.negative) return soft_detail::round_to_extended(a.negative, big + small, e);
  if (big == small) return {soft_detail::signed_zero(false)};  // x − x is +0
  return big > small ? soft_detail::round_to_extended(a.negative, big - small, e)
                     : soft_detail::round_to_extended(b.negative, small - big, e);
}

// Whether a biased exponent is that of a normal value (neither a zero, a
// subnormal nor an infinity).
bool normal_exponent(int biased) { return static_cast<unsigned>(biased - 1) < 0x7FFEu; }

// The sum or difference of two normal values whose exponents are less than
// 64 apart, x the larger in magnitude: the smaller one's significand split
// into the part that lines up with x's and the 64 bits below, so that the
// exact result has at most 129 bits and rounds in 64-bit words.
Checked<Value> add_near(bool x_negative, std::uint64_t x, int x_biased, bool y_negative, std::uint64_t y, int d) {
  const std::uint64_t aligned = y >> d;
  const std::uint64_t below = d == 0 ? 0 : y << (64 - d);
  if (x_negative == y_negative) {
    const std::uint64_t sum = x + aligned;
    if (sum >= x) return soft_detail::round_normalized(x_negative, sum, below, x_biased);
    // A carry: one bit moves down into the rest, the lowest one sticks.
    return soft_detail::round_normalized(x_negative, (sum >> 1) | 0x8000000000000000u,
                                         (sum << 63) | (below >> 1) | (below & 1), x_biased + 1);
  }
  if (x == aligned && below == 0) return {soft_detail::signed_zero(false)};  // x − x is +0
  // x.0 − aligned.below, exact in 128 bits.
  const soft_detail::u128 difference = soft_detail::join(x - aligned - (below != 0 ? 1 : 0), -below);
  return soft_detail::round_to_extended(x_negative, difference, x_biased - soft_detail::extended_bias - 127);
}

template <bool flip_b>
Checked<Value> add_signed(Value a, Value b) {
  const bool b_negative = SoftExtended::is_negative(b) != flip_b;
  const int ea = a.sign_exponent & 0x7FFF;
  const int eb = b.sign_exponent & 0x7FFF;
  if (normal_exponent(ea) && normal_exponent(eb)) {
    const bool a_negative = SoftExtended::is_negative(a);
    if (ea > eb || (ea == eb && a.significand >= b.significand)) {
      if (ea - eb < 64) return add_near(a_negative, a.significand, ea, b_negative, b.significand, ea - eb);
    } else if (eb - ea < 64) {
      return add_near(b_negative, b.significand, eb, a_negative, a.significand, eb - ea);
    }
  }
  if (SoftExtended::is_zero(b)) {
    // −0 + −0 is −0; any other sum of zeros is +0.
    if (SoftExtended::is_zero(a)) return {soft_detail::signed_zero(SoftExtended::is_negative(a) && b_negative)};
    return {a};
  }
  if (SoftExtended::is_zero(a)) return {flip_b ? SoftExtended::negate(b) : b};
  Unpacked ub = unpack(b);
  ub.negative = b_negative;
  return add_magnitudes(unpack(a), ub);
}

int compare_magnitudes(Value a, Value b) {
  const int ea = a.sign_exponent & 0x7FFF;
  const int eb = b.sign_exponent & 0x7FFF;
  if (ea != eb) return ea < eb ? -1 : 1;
  if (a.significand != b.significand) return a.significand < b.significand ? -1 : 1;
  return 0;
}

}  // namespace

namespace soft_detail {
Checked<Value> round_below_normal(bool negative, u128 m, int e) {
  return {encode_extended(negative, round_to(extended_format, m, e))};
}
}  // namespace soft_detail

Value SoftExtended::from_int32(std::int32_t v) {
  const bool negative = v < 0;
  const auto magnitude_of_v = static_cast<std::uint64_t>(negative ? -static_cast<std::int64_t>(v) : v);
  return exact(negative, magnitude_of_v, 0);  // always normal, or +0
}

Value SoftExtended::from_float(float v) { return from_binary<single_format>(compat::bit_cast<std::uint32_t>(v)); }
Value SoftExtended::from_double(double v) { return from_binary<double_format>(compat::bit_cast<std::uint64_t>(v)); }

Value SoftExtended::from_parts(std::uint64_t significand, int exponent) { return exact(false, significand, exponent); }

Checked<Value> SoftExtended::add(Value a, Value b) { return add_signed<false>(a, b); }
Checked<Value> SoftExtended::sub(Value a, Value b) { return add_signed<true>(a, b); }

Checked<Value> SoftExtended::mul(Value a, Value b) {
  const bool negative = is_negative(a) != is_negative(b);
  const int ea = a.sign_exponent & 0x7FFF;
  const int eb = b.sign_exponent & 0x7FFF;
  if (normal_exponent(ea) && normal_exponent(eb)) {
    // The product of two significands with their top bits set has its
    // leading bit at 127 or 126.
    const u128 p = soft_detail::mul_64x64(a.significand, b.significand);
    const std::uint64_t high = soft_detail::high_of(p);
    const std::uint64_t low = soft_detail::low_of(p);
    const int biased = ea + eb - soft_detail::extended_bias;
    if (high >> 63 != 0) return soft_detail::round_normalized(negative, high, low, biased + 1);
    return soft_detail::round_normalized(negative, (high << 1) | (low >> 63), low << 1, biased);
  }
  if (is_zero(a) || is_zero(b)) return {soft_detail::signed_zero(negative)};
  const Unpacked ua = unpack(a);
  const Unpacked ub = unpack(b);
  return soft_detail::round_to_extended(negative, soft_detail::mul_64x64(ua.significand, ub.significand),
                                        ua.exponent + ub.exponent);
}

Checked<Value> SoftExtended::div(Value a, Value b) {
  const bool negative = is_negative(a) != is_negative(b);
  if (is_zero(b)) return {soft_detail::infinity(negative), is_zero(a) ? Fault::invalid : Fault::divide_by_zero};
  if (is_zero(a)) return {soft_detail::signed_zero(negative)};
  const int ea = a.sign_exponent & 0x7FFF;
  const int eb = b.sign_exponent & 0x7FFF;
  if (normal_exponent(ea) && normal_exponent(eb)) {
    // One division gives the 64 bits of a normal quotient; the remainder
    // against half the divisor says where the rest lies: above or at the
    // half, or below it and whether it is zero. A quotient below the
    // normal range needs its bits further down, as below.
    const std::uint64_t sa = a.significand;
    const std::uint64_t sb = b.significand;
    // By a power of two: exact, where the quotient stays normal.
    if (sb == 0x8000000000000000u && normal_exponent(ea - eb + soft_detail::extended_bias)) {
      return {{static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (ea - eb + soft_detail::extended_bias)), sa}};
    }
    const bool at_least_one = sa >= sb;  // the quotient's lead: 2^0, or 2^-1
    const int biased = ea - eb + soft_detail::extended_bias - (at_least_one ? 0 : 1);
    if (biased >= 1) {
      std::uint64_t r = 0;
      const std::uint64_t q = at_least_one ? soft_detail::divide_128_by_64(sa >> 1, sa << 63, sb, &r)
                                           : soft_detail::divide_128_by_64(sa, 0, sb, &r);
      // 2r against sb, without the doubling's carry: r ≥ 2^63 is above.
      const std::uint64_t half = std::uint64_t{1} << 63;
      const std::uint64_t rest = r >> 63 != 0 || 2 * r > sb ? half | 1 : 2 * r == sb ? half : r != 0 ? 1 : 0;
      return soft_detail::round_normalized(negative, q, rest, biased);
    }
  }
  Unpacked ua = unpack(a);
  Unpacked ub = unpack(b);
  const int sa = std::countl_zero(ua.significand);
  const int sb = std::countl_zero(ub.significand);
  const std::uint64_t divisor = ub.significand << sb;
  // (a·2^64 / b) has 64 or 65 bits; 62 more from the remainder, and the
  // rest as the sticky bit. Both significands have their top bit set, so
  // the 65th bit is a ≥ b, and each step divides 128 bits by 64 with a
  // quotient of 64.
  std::uint64_t dividend = ua.significand << sa;
  const bool q_top = dividend >= divisor;
  if (q_top) dividend -= divisor;
  std::uint64_t r = 0;
  const std::uint64_t q = soft_detail::divide_128_by_64(dividend, 0, divisor, &r);
  std::uint64_t r2 = 0;
  const std::uint64_t more = soft_detail::divide_128_by_64(r >> 2, r << 62, divisor, &r2);
  const u128 quotient = soft_detail::join((q_top ? std::uint64_t{1} << 62 : 0) | (q >> 2), (q << 62) | more) |
                        (r2 != 0 ? 1 : 0);
  return soft_detail::round_to_extended(negative, quotient, (ua.exponent - sa) - (ub.exponent - sb) - 126);
}

int SoftExtended::compare(Value a, Value b) {
  if (is_negative(a) != is_negative(b)) {
    if (is_zero(a) && is_zero(b)) return 0;
    return is_negative(a) ? -1 : 1;
  }
  const int m = compare_magnitudes(a, b);
  return is_negative(a) ? -m : m;
}

double SoftExtended::to_double(Value a) {
  const bool negative = is_negative(a);
  int lead = 0;
  if (in_normal_range<double_format>(a, &lead)) {
    return compat::bit_cast<double>(store_normal<double_format>(negative, a.significand, lead));
  }
  if (is_zero(a)) return negative ? -0.0 : 0.0;
  return compat::bit_cast<double>(encode_binary<double_format>(negative, round_to_binary<double_format>(a)));
}

Checked<float> SoftExtended::to_single(Value a) {
  const bool negative = is_negative(a);
  int lead = 0;
  if (in_normal_range<single_format>(a, &lead)) {
    const auto bits = static_cast<std::uint32_t>(store_normal<single_format>(negative, a.significand, lead));
    return {compat::bit_cast<float>(bits), (bits & 0x7FFFFFFFu) == 0x7F800000u ? Fault::overflow : Fault::none};
  }
  if (is_zero(a)) return {negative ? -0.0f : 0.0f};
  const Rounded r = round_to_binary<single_format>(a);
  const auto bits = static_cast<std::uint32_t>(encode_binary<single_format>(negative, r));
  return {compat::bit_cast<float>(bits), r.overflow ? Fault::overflow : Fault::none};
}

Checked<std::int64_t> SoftExtended::to_int64_toward_zero(Value a) {
  if (is_zero(a)) return {0};
  const Unpacked u = unpack(a);
  if (u.exponent >= 0) {
    // The magnitude is at least 2^63 (an infinity included).
    if (u.negative && u.exponent == 0 && u.significand == 0x8000000000000000u) return {INT64_MIN};
    return {0, Fault::invalid};
  }
  if (u.exponent <= -64) return {0};
  const auto magnitude_of_a = static_cast<std::int64_t>(u.significand >> -u.exponent);
  return {u.negative ? -magnitude_of_a : magnitude_of_a};
}

}  // namespace floodeval::runtime
