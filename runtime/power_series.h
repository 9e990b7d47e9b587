// The powers of one base, x**n for n = 1, 2, ... in turn, as the economic
// section takes them: each result is the power operation's own
// (power_algorithm.h), bit for bit, on the backend it runs on.
//
// On the x87 each power is the power operation itself: its FYL2X and F2XM1
// are good to about one unit in the last place and are not reproduced by
// any cheaper route. The software backend's logarithm and exponential are
// correctly rounded from 128 bits, so there a series takes the logarithm
// of its base once and forms each power from x^n, kept in 128 bits from
// one power to the next: y = n·log2 x rounded as the backend rounds it,
// its integer i and fraction f, then 2^|f| − 1 from x^(±n)·2^(∓i) with the
// rounding error of y put back. Where that value lies too near a midpoint
// between two extended values for its error bound, and outside the range
// the bound was worked out for, the power operation decides.
#pragma once

#include <cstdint>

#include "runtime/power_algorithm.h"
#include "runtime/soft_extended.h"
#include "runtime/soft_wide.h"

namespace floodeval::runtime {

class SoftPowerSeries {
 public:
  using Value = SoftExtended::Value;
  explicit SoftPowerSeries(Value x);
  PowerOutcome<Value> power(std::int32_t n);
  // How many powers the series formed itself, rather than the power
  // operation.
  std::uint64_t formed() const { return formed_; }

 private:
  void prepare();

  Value x_;
  bool formed_here_ = false;  // a base the series forms powers of
  bool prepared_ = false;     // its logarithm and steps taken
  soft_detail::Wide log2_x_;
  soft_detail::Wide up_step_;    // x
  soft_detail::Wide down_step_;  // 1/x
  soft_detail::Wide up_;         // x^k
  soft_detail::Wide down_;       // x^-k
  std::int32_t k_ = 0;
  std::uint64_t formed_ = 0;
};

// The general series: the power operation for each n.
template <class B>
class PowerSeriesOf {
 public:
  using Value = typename B::Value;
  explicit PowerSeriesOf(Value x) : x_(x) {}
  PowerOutcome<Value> power(std::int32_t n) const { return power_algorithm<B>(x_, n); }

 private:
  Value x_;
};

template <>
class PowerSeriesOf<SoftExtended> : public SoftPowerSeries {
 public:
  using SoftPowerSeries::SoftPowerSeries;
};

}  // namespace floodeval::runtime
