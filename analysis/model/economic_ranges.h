// Whether the economic section can fault on a case, told from ranges of
// its values without taking its steps: for a reader that needs only to
// know that no step faults (the deck check), not what the steps store.
//
// The section's faults are the power operation's errors and the invalid
// operations, divisions by zero and overflows of its extended steps and
// of its stores into singles (an underflow is no fault). Where
//   1/2 ≤ 1 + G ≤ 2, 1/2 ≤ 1 + I ≤ 2, |I| ≥ 2^-20 and 1 ≤ N ≤ max_years,
// none of them can arise at any step, if the bounds below stay under
// 2^127, half the largest single:
// - each power x^n, x = 1 + G or 1 + I, n ≤ 80, is positive, finite and
//   between 2^-80 and 2^80, well inside the single range: the power
//   operation raises nothing, and GROW(n) and DISC(n) are stored;
// - p = (1 + I)^N differs from 1 by at least |I| (for I > 0, p − 1 ≥ N·I;
//   for I < 0, 1 − p ≥ 1 − (1 + I)), while the power is within 2^-56 of
//   itself: p − 1 is not 0, and |I/(p − 1)| ≤ 1, so |CRF| ≤ 1 + |I| ≤ 2;
// - RATIO(n) = GROW(n)/(1 + I)^n, the divisor at least 2^-80, is at most
//   r^n, r = (1 + G)/(1 + I), but for the roundings of the stored growth
//   factor, the power and the quotient: so below max(r, r^N), and
//   SUMRATIO, a sum of N such positive terms rounded N times, below
//   N·max(r, r^N);
// - |ALPHA| = |CRF·SUMRATIO| ≤ 2·N·max(r, r^N), and each |REDTV(k)| ≤
//   |REDPV(k)|·|ALPHA|.
// Every rounding on the way is relative and under 2^-23 (a store into a
// single; the power operation's 2^-62 + n·2^-63, under 2^-56; a double's
// 2^-53), and a value passes through fewer than 2·80 + 8 of them, so a
// factor 1 + 2^-12 on each bound covers them all; the bounds themselves
// are formed in double from products of positive values, each rounded by
// 2^-53 at most, fewer than 2^10 of them.
//
// Outside these ranges, or where a bound reaches 2^127, nothing is told:
// the caller takes the steps, whose faults and their places are the
// section's own.
#pragma once

#include <cmath>
#include <cstdint>

#include "analysis/model/case_data.h"

namespace floodeval::analysis {

namespace economic_ranges_detail {

// x^n (n ≥ 1) for 0 < x ≤ 4, from above, by squaring.
inline double power_above(double x, std::int32_t n) {
  double r = 1;
  for (;;) {
    if ((n & 1) != 0) r *= x;
    n >>= 1;
    if (n == 0) return r;
    x *= x;
  }
}

}  // namespace economic_ranges_detail

// True where the economic section's steps are proven to raise no fault on
// c's G, I, N and REDPV(1..NLEV); false where the steps must tell.
inline bool economics_cannot_fault(const CaseData& c) {
  constexpr double slack = 1 + 0x1p-12;
  constexpr double limit = 0x1p127;
  if (c.N < 1 || c.N > max_years) return false;
  const double g = c.G;
  const double i = c.I;
  const double a = 1 + g;
  const double b = 1 + i;
  if (!(a >= 0.5 && a <= 2 && b >= 0.5 && b <= 2 && std::fabs(i) >= 0x1p-20)) return false;
  const double r = a / b * slack;
  const double most = r >= 1 ? economic_ranges_detail::power_above(r, c.N) * slack : r;
  const double alpha = 2 * slack * static_cast<double>(c.N) * most * slack * slack;
  if (!(alpha < limit)) return false;
  for (int k = 1; k <= c.level_count(); ++k) {
    if (!(std::fabs(static_cast<double>(c.REDPV(k))) * alpha * slack < limit)) return false;
  }
  return true;
}

}  // namespace floodeval::analysis
