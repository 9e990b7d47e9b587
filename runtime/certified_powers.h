// Certified powers: the stored singles the economic section forms from its
// powers, decided from a cheap enclosure of each power wherever the
// enclosure leaves one single possible, and taken from the power operation
// (power.h) everywhere else, on either backend.
//
// An enclosure (c, m) is a double c and a margin m, a whole number: every
// value the exact steps can give lies within m·2^-53·|c| of c. The
// section's stored singles each end a short chain of extended steps from a
// power: the power itself (GROW, DISC), the stored growth factor over the
// unrounded discount power (RATIO), that unrounded quotient plus the stored
// sum (SUMRATIO), and I/(p − 1) + I with the unrounded p (CRF). Each step's
// enclosure follows from the last; nothing unrounded goes from one year to
// the next.
//
// Notation: e = 2^-64 bounds the relative error of one rounded extended
// step; U = 2^-52 (two units of the margin) that of one double operation
// whatever the rounding direction (2^-53 to nearest), for every value here
// is a normal double (between 2^-600 and 2^600).
//
// 1. The power operation's error. Its logarithm and exponential, FYL2X and
// F2XM1, are each within one unit in the last place of their exact
// results: on the x87 by its documented bound; the software backend rounds
// each once from 128 bits off by about 2^-115 of themselves. For
// 1/2 ≤ x ≤ 2 and 1 ≤ n ≤ 256, y' = FYL2X(n, x) is then within 2^-63·|y|
// of y = n·log2 x, and |y| ≤ n. i = FRNDINT(y') and f = y' − i are exact,
// |f| ≤ 1/2. F2XM1(|f|) is within one unit of 2^|f| − 1 < 1/2, so within
// 2^-65; the sum 1 + F2XM1(|f|) is rounded once (2^-64), so u lies within
// 2^-63 of 2^|f| ≥ 1, relatively; for a negative f, 1/u is rounded once
// more: before FSCALE, which is exact here, the value is 2^f·(1 + ρ) with
// |ρ| < 2^-62. So P = 2^y'·(1 + ρ) = x^n·2^(y'−y)·(1 + ρ), and since
// |2^δ − 1| < 0.7·|δ| for |δ| ≤ 2^-55,
//     |P − x^n| < b_n·x^n,   b_n = 2^-62 + n·2^-63 < U/7.
//
// 2. The enclosure of a power. x is a double; c_n is formed from it by
// products alone (c_n = c_(n−1)·x, or by squaring): whatever the order,
// |c_n − x^n| ≤ γ·x^n with γ = (1 + U)^(n−1) − 1 ≤ (n − 1)·U·(1 + 2^-43).
// Then |P − c_n| ≤ (b_n + γ)·x^n ≤ (b_n + γ)/(1 − γ)·c_n < n·U·c_n: the
// margin is 2n.
//
// 3. The steps. a and b are doubles (the values of singles, exact), w a
// value with enclosure (c_w, m_w), r_w = m_w·2^-53 ≤ 2^-30 (m_w ≤ 2^23), c
// the double result and v the exact step's extended result.
//   Quotient v = a/w rounded: c = a ⊘ c_w, m = m_w + ⌊m_w·2^-19⌋ + 4.
//   With c = (a/c_w)(1 + θ), w = c_w(1 + β), v = (a/w)(1 + η), |θ| ≤ U,
//   |β| ≤ r_w, |η| ≤ e: |v/c − 1| ≤ (1 + e)/((1 − U)(1 − r_w)) − 1, which
//   is at most r_w·(1 + 2^-19) + U + 2^-62, under m·2^-53.
//   Sum v = w + b rounded: c = c_w ⊕ b, and
//   |v − c| ≤ e·|w + b| + r_w·|c_w| + U·|c_w + b|, with |c_w + b| ≤
//   |c|/(1 − U) and |w + b| ≤ |c_w + b| + r_w·|c_w|. Where c_w and b do
//   not differ in sign, |c_w| ≤ |c_w + b|, so |v − c| ≤ (r_w + U + 2^-62)·|c|:
//   m = m_w + 3. Otherwise |v − c| ≤ (1 + e)·r_w·|c_w| + (U + e)·|c|/(1 − U),
//   and for c ≠ 0, m = ⌊(m_w·|c_w| ⊘ |c|)·(1 + 2^-48)⌋ + 4: the two
//   roundings of the quotient and that of the product take less than 2^-49
//   of the factor, and (U + e)/(1 − U) is under 3·2^-53.
//
// 4. The decision. Let c > 0 lie in [2^k, 2^(k+1)), −125 ≤ k ≤ 126, and let
// R be the 29 bits of its significand below the 24 a single keeps, in
// units of ν = 2^(k−52). The midpoints between singles nearest to c lie at
// R = 2^28, or 2^27 units below 2^k (where the singles below are twice as
// dense): each at least min(|R − 2^28|, 2^27)·ν from c. As m·2^-53·c <
// m·ν, where m < 2^27 and |R − 2^28| > m no midpoint lies in the
// enclosure: every value of it rounds to the single nearest c (no tie), a
// normal single. The steps take margins up to 2^23, so each margin is
// below 2^24, or no bound's 2^60, for which |R − 2^28| > m never holds.
//
// So where each enclosure of a chain decides, its single is what the exact
// steps store, on the x87 and on the software backend alike, and no step
// of the chain can fault (every value is positive, finite and normal).
// Where one does not (about one power in a hundred over the rates of decks,
// nearly all a year-one power of a base on a midpoint between two singles;
// now and then an exact power on one), outside the range (bases, exponents,
// a zero, a value beyond the single range), and where doubles are not
// evaluated in their own format, the section takes the power operation and
// the exact steps.
#pragma once

#include <cfloat>
#include <cstdint>

#include "runtime/extended.h"
#include "runtime/library_compat.h"
#include "runtime/power.h"

namespace floodeval::runtime {

// Every margin is below 2^24, or none's 2^60: no bound, nothing decided.
struct Enclosure {
  double value = 0;
  std::uint64_t margin = 0;  // in units of 2^-53 of |value|
};

namespace certified_detail {

inline constexpr Enclosure none{0, std::uint64_t{1} << 60};
// The widest margin a step takes (2^-30).
inline constexpr std::uint64_t step_margin = std::uint64_t{1} << 23;
// The proven exponents.
inline constexpr std::int32_t longest = 256;
// Where doubles are evaluated in a wider format (FLT_EVAL_METHOD ≠ 0), the
// bounds above do not hold: nothing is certified.
inline constexpr bool doubles_exact = FLT_EVAL_METHOD == 0;

inline bool sign_bit(double v) { return (compat::bit_cast<std::uint64_t>(v) >> 63) != 0; }

}  // namespace certified_detail

// The rounded quotient a/w of a single's value by an enclosed value. A
// zero c_w (where the exact quotient faults) gives an infinite or undefined
// c, which no decision takes, nor a sum of it.
inline Enclosure enclosed_quotient(double a, Enclosure w) {
  if (w.margin > certified_detail::step_margin) return certified_detail::none;
  return {a / w.value, w.margin + (w.margin >> 19) + 4};
}

// The rounded sum w + b of an enclosed value and a single's value.
inline Enclosure enclosed_sum(Enclosure w, double b) {
  if (w.margin > certified_detail::step_margin) return certified_detail::none;
  const double c = w.value + b;
  if (certified_detail::sign_bit(w.value) == certified_detail::sign_bit(b)) return {c, w.margin + 3};
  const double magnitude = c < 0 ? -c : c;
  const double from = w.value < 0 ? -w.value : w.value;
  const double m = static_cast<double>(w.margin) * from / magnitude * (1 + 0x1p-48);
  // Also where c is 0 (an infinite or undefined m).
  if (!(m <= 0x1p23)) return certified_detail::none;
  return {c, static_cast<std::uint64_t>(m) + 4};
}

// The one single every value of the enclosure rounds to, if there is one.
inline bool decided_single(Enclosure e, float& single) {
  const std::uint64_t b = compat::bit_cast<std::uint64_t>(e.value);
  // Positive, 2^-125 ≤ value < 2^127: biased exponents 898 to 1149 (a
  // negative value's sign bit puts it beyond, as do infinities and NaNs).
  if ((b >> 52) - (1023 - 125) >= 126 + 125 + 1) return false;
  // |R − 2^28| > m, as one unsigned comparison: R − (2^28 − m) wraps
  // around below 2^28 − m. No margin of 2^28 or more passes.
  constexpr std::uint64_t rest_bits = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t half = std::uint64_t{1} << 28;
  if ((b & rest_bits) - (half - e.margin) <= 2 * e.margin) return false;
  // Rounded to nearest in the bits, a carry going on into the exponent,
  // and the exponent's bias made a single's: exact, and the same whatever
  // the rounding direction of doubles.
  single = compat::bit_cast<float>(
      static_cast<std::uint32_t>(((b + half) >> 29) - (std::uint64_t{1023 - 127} << 23)));
  return true;
}

// How many powers were asked of the series and how many of them the power
// operation gave.
struct PowerCounts {
  std::uint64_t asked = 0;
  std::uint64_t exact = 0;
};

// The powers of one base: each as an enclosure of power_operation(x, n),
// and exactly where the enclosure does not decide. Built with `certified`
// false, no enclosure decides: every stored single comes from the exact
// steps.
class CertifiedPowers {
 public:
  CertifiedPowers(extended x, bool certified, PowerCounts& counts) : exact_(x), counts_(counts) {
    const double d = x.to_double();
    if (certified && certified_detail::doubles_exact && d >= 0.5 && d <= 2 && extended::from_double(d) == x) {
      base_ = d;
      limit_ = certified_detail::longest;
    }
  }

  // x^n for any n, by squaring.
  Enclosure enclosure(std::int32_t n) const {
    ++counts_.asked;
    if (static_cast<std::uint32_t>(n - 1) >= limit_) return certified_detail::none;
    double r = 1;
    double b = base_;
    for (std::int32_t k = n;; k >>= 1) {
      if ((k & 1) != 0) r *= b;
      if (k == 1) return {r, 2 * static_cast<std::uint64_t>(n)};
      b *= b;
    }
  }

  // x^1, x^2, ... in turn, each from the one before.
  Enclosure next() {
    ++counts_.asked;
    if (++k_ > limit_) return certified_detail::none;
    power_ *= base_;
    return {power_, 2 * static_cast<std::uint64_t>(k_)};
  }

  // power_operation(x, n), bit for bit and error for error.
  extended power(std::int32_t n) {
    ++counts_.exact;
    return exact_.power(n);
  }

 private:
  PowerSeries exact_;  // takes its base's logarithm only when first asked
  PowerCounts& counts_;
  double base_ = 0;        // x, where the bounds hold for it
  std::uint32_t limit_ = 0;  // the last n they hold for; 0 where they do not
  double power_ = 1;       // x^k
  std::uint32_t k_ = 0;
};

}  // namespace floodeval::runtime
