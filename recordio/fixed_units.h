// The value a fixed-point field shows, worked out from the binary value
// of a single in integers: the fast route of Fw.d, beside the digit
// string of decimal_form. No field layout here.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/library_compat.h"

namespace floodeval::recordio {

// The value an Fw.d field shows, counted in units of its last decimal:
// the exact value's first 16 digits rounded half up, then rounded half up
// to k = min(t, 7) digits (t = d + exponent, as for DecimalForm) and
// padded with zeros to t digits; 0 when every digit lies below the last
// decimal. Worked out from the binary value in integers, with no digit
// string: 1234.5678f, d = 4 -> 12345680000 (11 digits, though stored as
// 1234.5677490234375...); 0.00006f, d = 4 -> 1; -0.00004f, d = 4 -> 0.
struct FixedUnits {
  std::uint64_t units = 0;
  int digits = 0;  // of units; 0 for 0
  bool negative = false;
};
enum class FixedRoute {
  exact,            // `units` holds the value
  too_many_digits,  // 10^18 units or more: wider than any field of 19 columns
  general,          // d above 11: the digit string's route
};

namespace fixed_detail {

using uint128 = unsigned __int128;

// A single carries at most 7 significant decimal digits; positions beyond
// them print as 0.
inline constexpr int max_shown_digits = 7;

// m × 10^d stays below 2^61 for a 24-bit m up to here.
inline constexpr int max_exact_decimals = 11;

// 10^18 units and more have 19 digits.
inline constexpr int max_units_digits = 18;

inline constexpr auto powers_of_ten = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();
constexpr std::uint64_t ten_to(int p) { return powers_of_ten[static_cast<std::size_t>(p)]; }

// Where all t ≤ 7 digits of whole are kept, the field goes up exactly when
// rest × 2 × 10^(17-t) ≥ (10^(17-t) - 10) × 2^fraction_bits (see
// fixed_units). For an integer rest that is rest ≥ the quotient of the
// right side by 2 × 10^(17-t), rounded up: held here for every t and
// fraction_bits below 64, so the test is one comparison.
inline constexpr auto round_up_from = [] {
  std::array<std::array<std::uint64_t, 64>, max_shown_digits + 1> table{};
  for (int t = 0; t <= max_shown_digits; ++t) {
    const uint128 scale = ten_to(17 - t);
    for (int bits = 0; bits < 64; ++bits) {
      const uint128 numerator = (scale - 10) << bits;
      const uint128 denominator = 2 * scale;
      table[static_cast<std::size_t>(t)][static_cast<std::size_t>(bits)] =
          static_cast<std::uint64_t>((numerator + denominator - 1) / denominator);
    }
  }
  return table;
}();

// About log10(2) digits per bit, then one comparison; 0 for 0.
inline int digit_count(std::uint64_t v) {
  const int estimate = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return estimate + (v >= ten_to(estimate) ? 1 : 0);
}

}  // namespace fixed_detail

// Sets `out` when the route is `exact`.
[[gnu::always_inline]] inline FixedRoute fixed_units(float v, int d, FixedUnits& out) {
  using namespace fixed_detail;
  if (d > max_exact_decimals) return FixedRoute::general;
  out = FixedUnits{};
  const std::uint32_t bits = compat::bit_cast<std::uint32_t>(v);
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  std::uint64_t m = bits & 0x7FFFFFu;
  int e = -149;
  if (biased != 0) {
    m |= 0x800000u;
    e = static_cast<int>(biased) - 150;
  }
  if (m == 0) return FixedRoute::exact;

  // |v| × 10^d = whole + rest / 2^fraction_bits exactly.
  std::uint64_t whole;
  std::uint64_t rest = 0;
  int fraction_bits = 0;
  if (e >= 0) {
    // An integer; from 2^63 on it has 19 digits.
    if (static_cast<int>(std::bit_width(m)) + e > 63) return FixedRoute::too_many_digits;
    const std::uint64_t integer = m << e;
    if (integer > (std::uint64_t{1} << 63) / ten_to(d)) return FixedRoute::too_many_digits;
    whole = integer * ten_to(d);
  } else {
    fraction_bits = -e;
    const std::uint64_t scaled = m * ten_to(d);
    // Below a quarter unit: no digit reaches the field, nor rounds it up.
    if (fraction_bits >= 64) return FixedRoute::exact;
    whole = scaled >> fraction_bits;
    rest = scaled & ((std::uint64_t{1} << fraction_bits) - 1);
  }

  // whole has t digits, t = d + exponent (t ≤ 0 when whole is 0). Keep k
  // of them and the tail G below, 0 ≤ G < 1 in units of the k-th digit.
  // The 16-digit rounding rounds G to its first 16 - k digits, so the
  // k-digit rounding goes up exactly when G ≥ 1/2 - 5 × 10^-(17-k) (a
  // carry of the 16-digit rounding into the kept digits is the same
  // step up). Subtle: no single reaches the sliver below 1/2 with d up to
  // 11, as a search over all of them shows, but the rule is kept whole.
  const int t = digit_count(whole);
  if (t > max_units_digits) return FixedRoute::too_many_digits;
  std::uint64_t kept = whole;
  std::uint64_t unit = 1;
  int k = t;
  if (t <= max_shown_digits) {
    // Every digit of whole is kept: G = rest / 2^fraction_bits. Half the
    // fields go up and half do not: a sum, not a branch.
    kept += static_cast<std::uint64_t>(
        rest >= round_up_from[static_cast<std::size_t>(t)][static_cast<std::size_t>(fraction_bits)]);
  } else {
    k = max_shown_digits;
    unit = ten_to(t - k);
    kept = whole / unit;
    // G = tail / (unit × 2^fraction_bits).
    const uint128 tail = (uint128{whole - kept * unit} << fraction_bits) + rest;
    const uint128 scale = ten_to(17 - k);
    if (2 * scale * tail >= (uint128{unit} << fraction_bits) * (scale - 10)) ++kept;
  }

  out.negative = (bits >> 31) != 0 && kept != 0;
  out.units = kept * unit;
  out.digits = kept == 0 ? 0 : kept == ten_to(k) ? t + 1 : t;
  if (out.digits > max_units_digits) return FixedRoute::too_many_digits;
  return FixedRoute::exact;
}

}  // namespace floodeval::recordio
