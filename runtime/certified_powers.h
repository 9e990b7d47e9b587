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
// 5. The years. A year's chains are the two powers x^n and z^n by
// repeated products, the quotient of the stored growth factor (decided
// from x^n's enclosure, or the exact one) by the second, and that quotient
// plus the stored sum: margins 2n, 2n, 2n + 4 and 2n + 7, all below
// M = 2^10 for n ≤ 256. With the one margin M for all four, the test of 4.
// is two operations on the double's bits: (R + M − 2^28) mod 2^29 is below
// 2M just where R lies in [2^28 − M, 2^28 + M), an interval holding every
// R with |R − 2^28| ≤ M − 1.
//
// The range is settled once for all the years of a case, from x^N and z^N
// formed by squaring, x and z in [1/2, 2]: for 1 ≤ n ≤ N, x^n lies between
// x and x^N (and z^n alike), (x/z)^n between x/z and (x/z)^N, and every
// double formed here is within 2^-40 of the value it stands for, the
// quotient within 2^-22 of (x/z)^n (the stored growth factor is the power
// rounded to single). So where x^N and z^N lie in [2^-120, 2^120] and x ⊘ z
// and x^N ⊘ z^N in [2^-120, 2^116], every power lies in [2^-121, 2^121],
// every quotient in [2^-121, 2^117], and every sum, positive, at least the
// first quotient and at most N·2^117·(1 + 2^-23)^N < 2^126: all four are
// positive and inside the range of 4. in every year. Where that does not
// hold for N, the same holds for the years up to a K < N it holds for
// (found by halving), and the years after K take the exact steps.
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

// The 29 bits of a double's significand below the 24 a single keeps, and
// their half.
inline constexpr std::uint64_t rest_bits = (std::uint64_t{1} << 29) - 1;
inline constexpr std::uint64_t half = std::uint64_t{1} << 28;

// A positive double in the range of 4. with no tie in its rest, rounded to
// nearest in the bits, a carry going on into the exponent, and the
// exponent's bias made a single's: exact, and the same whatever the
// rounding direction of doubles.
// The rebiasing goes into the addend: b is at least 898·2^52, beyond it.
inline float nearest_single(std::uint64_t b) {
  return compat::bit_cast<float>(static_cast<std::uint32_t>((b + (half - (std::uint64_t{1023 - 127} << 52))) >> 29));
}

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
  if ((b & certified_detail::rest_bits) - (certified_detail::half - e.margin) <= 2 * e.margin) return false;
  single = certified_detail::nearest_single(b);
  return true;
}

// How many powers were asked of the series and how many of them the power
// operation gave.
struct PowerCounts {
  std::uint64_t asked = 0;
  std::uint64_t exact = 0;
};

namespace certified_detail {

// x^n by squaring, 1 ≤ n.
inline double squared_power(double x, std::uint32_t n) {
  double r = 1;
  for (;; n >>= 1) {
    if ((n & 1) != 0) r *= x;
    if (n == 1) return r;
    x *= x;
  }
}

// The one margin of a year's four enclosures (5.): above every margin
// they take.
inline constexpr std::uint64_t year_margin = std::uint64_t{1} << 10;
static_assert(2 * longest + 7 < year_margin);
// Whether the bits of a double in the range of 4. with a margin below
// year_margin leave one single possible.
inline bool year_decides(std::uint64_t b) {
  return ((b + half + year_margin) & (rest_bits & ~(2 * year_margin - 1))) != 0;
}

}  // namespace certified_detail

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
    }
  }

  // x^n for any n, by squaring.
  Enclosure enclosure(std::int32_t n) const {
    ++counts_.asked;
    if (base_ == 0 || static_cast<std::uint32_t>(n - 1) >= certified_detail::longest) return certified_detail::none;
    return {certified_detail::squared_power(base_, static_cast<std::uint32_t>(n)), 2 * static_cast<std::uint64_t>(n)};
  }

  // power_operation(x, n), bit for bit and error for error.
  extended power(std::int32_t n) {
    ++counts_.exact;
    return exact_.power(n);
  }

  // x, where the bounds hold for it; 0 where they do not.
  double base() const { return base_; }
  PowerCounts& counts() const { return counts_; }

 private:
  PowerSeries exact_;  // takes its base's logarithm only when first asked
  PowerCounts& counts_;
  double base_ = 0;
};

// The stored singles of the years 1 to N from the powers of the growth
// base x and the discount base z (5.): each year's GROW, then its DISC and
// RATIO and the sum after it, from the stored GROW and the sum before.
struct YearSingles {
  float discount;
  float ratio;
  float sum;
};

class CertifiedYears {
 public:
  CertifiedYears(const CertifiedPowers& growth, const CertifiedPowers& discount, std::int32_t years)
      : counts_(growth.counts()), x_(growth.base()), z_(discount.base()) {
    if (x_ == 0 || z_ == 0 || years <= 0) return;
    // The years the range holds for: all of them, or as many as it holds
    // for (it holds for n where it holds for n + 1).
    std::uint32_t last = static_cast<std::uint32_t>(years > certified_detail::longest ? certified_detail::longest : years);
    if (!in_range(last)) {
      std::uint32_t low = 0;  // the range holds for low years, and not for last
      while (last - low > 1) {
        const std::uint32_t middle = low + (last - low) / 2;
        (in_range(middle) ? low : last) = middle;
      }
      last = low;
    }
    limit_ = static_cast<std::int32_t>(last);
    remaining_ = limit_;
  }
  // The two powers of each year begun count as asked.
  ~CertifiedYears() { counts_.asked += 2 * static_cast<std::uint64_t>(limit_ - remaining_); }
  CertifiedYears(const CertifiedYears&) = delete;
  CertifiedYears& operator=(const CertifiedYears&) = delete;

  // Begins the next year (each in turn, from the first): its GROW, where
  // the enclosure decides it; false where it does not, or the case is
  // outside the range, for the exact power.
  bool next(float& grow) {
    if (--remaining_ < 0) [[unlikely]] {
      // Beyond the range: a discount power held on the midpoint 1 + 2^-24
      // between two singles, so that no rest decides either.
      z_ = 1;
      z_power_ = 1 + 0x1p-24;
      return false;
    }
    x_power_ *= x_;
    z_power_ *= z_;
    const auto x_bits = compat::bit_cast<std::uint64_t>(x_power_);
    if (!certified_detail::year_decides(x_bits)) return false;
    grow = certified_detail::nearest_single(x_bits);
    return true;
  }

  // The rest of the year begun, from its stored GROW and the sum before,
  // where all three are decided; false where one is not, for the exact
  // steps.
  bool rest(float grow, float sum_before, YearSingles& out) const {
    using certified_detail::year_decides;
    const auto z_bits = compat::bit_cast<std::uint64_t>(z_power_);
    const double ratio = grow / z_power_;
    const double sum = ratio + sum_before;
    const auto ratio_bits = compat::bit_cast<std::uint64_t>(ratio);
    const auto sum_bits = compat::bit_cast<std::uint64_t>(sum);
    if (!year_decides(z_bits) || !year_decides(ratio_bits) || !year_decides(sum_bits)) return false;
    out = {certified_detail::nearest_single(z_bits), certified_detail::nearest_single(ratio_bits),
           certified_detail::nearest_single(sum_bits)};
    return true;
  }

 private:
  // Whether the range holds for the years 1 to n (5.), 1 ≤ n ≤ 256.
  bool in_range(std::uint32_t n) const {
    const double x_last = certified_detail::squared_power(x_, n);
    const double z_last = certified_detail::squared_power(z_, n);
    const auto within = [](double v, double high) { return v >= 0x1p-120 && v <= high; };
    return within(x_last, 0x1p120) && within(z_last, 0x1p120) && within(x_ / z_, 0x1p116) &&
           within(x_last / z_last, 0x1p116);
  }

  PowerCounts& counts_;
  double x_;
  double z_;
  double x_power_ = 1;
  double z_power_ = 1;
  std::int32_t limit_ = 0;      // the years the range holds for
  std::int32_t remaining_ = 0;  // less the years begun
};

}  // namespace floodeval::runtime
