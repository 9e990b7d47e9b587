// The software backend's faster forms of the power operation's steps
// against the forms they stand in for: F2XM1 in fixed point rounds as the
// working precision does, the test that decides when it may is exact at
// its edges, and a series of powers of one base gives the power
// operation's own results.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include <vector>

#include "runtime/power_algorithm.h"
#include "runtime/power_series.h"
#include "runtime/soft_extended.h"
#include "runtime/soft_rounding.h"

namespace floodeval::runtime {

namespace {

using S = SoftExtended;
using Bits = ExtendedBits;
using soft_detail::u128;

TEST(SoftPowerSteps, ExponentialInFixedPointRoundsAsTheWorkingPrecision) {
  std::mt19937_64 rng(12);
  int failures = 0;
  auto expect_same = [&](Bits f) {
    const Bits fast = S::exp2_minus_one(f);
    const Bits slow = soft_detail::exp2_minus_one_in_working_precision(f);
    if (fast != slow && failures++ < 10) {
      ADD_FAILURE() << "f = " << ::testing::PrintToString(f) << ": " << ::testing::PrintToString(fast)
                    << ", in the working precision " << ::testing::PrintToString(slow);
    }
  };
  // Where the tables change step, and the ends: 2^-13 (the first f the
  // fixed point takes), and 1/2.
  for (std::uint64_t j = 1; j <= 2048; ++j) {
    const int lead = 63 - std::countl_zero(j);  // j/4096 = j·2^-12
    const std::uint64_t sig = j << (63 - lead);
    const auto biased = static_cast<std::uint16_t>(16383 - 12 + lead);
    expect_same({biased, sig});
    if (j < 2048) expect_same({biased, sig + 1});
    if (sig == 0x8000000000000000u) {
      expect_same({static_cast<std::uint16_t>(biased - 1), 0xFFFFFFFFFFFFFFFFu});
    } else {
      expect_same({biased, sig - 1});
    }
  }
  // f whose fixed-point result lies within the margin of a midpoint (found
  // by a search over 200 million random f): the working precision decides.
  const Bits near_midpoints[] = {
      {0x3FF8, 0x94E71251BD3E52EC}, {0x3FFA, 0xDF4188A504CFF479}, {0x3FFD, 0xF051BF37055DFC52},
      {0x3FF6, 0xD9652D00FCE75809}, {0x3FFC, 0xF999C93EF762FA62}, {0x3FF6, 0xD4D797FAA9539BD7},
      {0x3FF8, 0xEDA858CDFE75C5B8}, {0x3FF5, 0xA953363788CD7172}, {0x3FF9, 0xA24D3A27F1A3973D},
      {0x3FFD, 0xA14C9A67140927E3}, {0x3FFA, 0xC9664498B5792C63}, {0x3FF2, 0xD2558ED1A7E4F4F0},
  };
  for (Bits f : near_midpoints) expect_same(f);
  expect_same({16383 - 13, 0x8000000000000000u});
  expect_same({16383 - 14, 0xFFFFFFFFFFFFFFFFu});  // just below: the working precision alone
  // Random f in [2^-14, 1/2), significands with long runs at the bottom.
  for (int k = 0; k < 1'000'000; ++k) {
    std::uint64_t sig = rng() | 0x8000000000000000u;
    if (k % 4 == 0) sig &= ~std::uint64_t{0} << (rng() % 64);
    if (k % 4 == 1) sig |= (std::uint64_t{1} << (rng() % 64)) - 1;
    expect_same({static_cast<std::uint16_t>(16381 - rng() % 13), sig});
  }
  EXPECT_EQ(failures, 0);
}

TEST(SoftPowerSteps, RoundingIsClearOnlyAwayFromMidpoints) {
  // m with its leading bit at 127: the kept 64 bits end at bit 64, the
  // midpoint below them is 2^63 and the margin 2^39.
  const u128 top = u128{1} << 127;
  const u128 half = u128{1} << 63;
  const u128 margin = u128{1} << 39;
  struct Case {
    const char* what;
    u128 m;
    bool clear;
  };
  const Case cases[] = {
      {"a value itself", top, true},
      {"the largest in its binade", ~u128{0}, true},
      {"on a midpoint", top | half, false},
      {"the margin above it", top | (half + margin), false},
      {"just past the margin above", top | (half + margin + 1), true},
      {"the margin below it", top | (half - margin), false},
      {"just past the margin below", top | (half - margin - 1), true},
      {"on the midpoint below the binade's top", ~u128{0} - half + 1, false},
      {"lower down: on a midpoint", (u128{1} << 100) | (u128{1} << 36), false},
      {"lower down: past its margin", (u128{1} << 100) | ((u128{1} << 36) + (u128{1} << 12) + 1), true},
  };
  for (const Case& c : cases) EXPECT_EQ(soft_detail::rounds_clear_of_midpoints(c.m), c.clear) << c.what;
}

// A series of powers gives the power operation's result and error for
// every n, in the economic section's orders (N, then 1, 2, ..., N; and
// 1, 2, ..., N) and out of them, over the bases of decks (1 + r for every rate of up to four
// decimals) and bases it leaves to the power operation; and it forms
// nearly all the powers of rates from −0.5 to 0.5 itself.
TEST(SoftPowerSteps, SeriesOfPowersAreThePowerOperations) {
  std::mt19937_64 rng(14);
  int failures = 0;
  std::uint64_t in_range = 0;
  std::uint64_t formed = 0;
  auto check_series = [&](Bits base, const std::vector<std::int32_t>& exponents) {
    SoftPowerSeries series(base);
    for (const std::int32_t n : exponents) {
      const PowerOutcome<Bits> got = series.power(n);
      const PowerOutcome<Bits> want = power_algorithm<S>(base, n);
      if ((got.value != want.value || got.error != want.error) && failures++ < 10) {
        ADD_FAILURE() << ::testing::PrintToString(base) << "**" << n << ": " << ::testing::PrintToString(got.value)
                      << ", the power operation " << ::testing::PrintToString(want.value);
      }
    }
    return series.formed();
  };
  // A discount rate's powers (N first), then a growth rate's.
  std::vector<std::int32_t> growth_order;
  for (std::int32_t n = 1; n <= 80; ++n) growth_order.push_back(n);
  std::vector<std::int32_t> discount_order{80};
  discount_order.insert(discount_order.end(), growth_order.begin(), growth_order.end());
  const Bits one = S::from_int32(1);
  for (int k = -4999; k <= 10000; ++k) {
    const Bits base = S::add(one, S::from_float(static_cast<float>(k / 10000.0))).value;
    const std::uint64_t f = check_series(base, discount_order) + check_series(base, growth_order);
    if (k != 0 && k <= 5000) {
      in_range += discount_order.size() + growth_order.size();
      formed += f;
    }
  }
  // Random bases in [1/2, 2) and exponents in any order, with long runs
  // and steps back.
  for (int b = 0; b < 300; ++b) {
    const Bits base{static_cast<std::uint16_t>(0x3FFE + (rng() & 1)), rng() | 0x8000000000000000u};
    std::vector<std::int32_t> exponents;
    for (int j = 0; j < 60; ++j) exponents.push_back(static_cast<std::int32_t>(rng() % 200) - 20);
    for (std::int32_t n = 1; n <= 4100; n += 1 + static_cast<std::int32_t>(rng() % 3)) exponents.push_back(n);
    check_series(base, exponents);
  }
  // Bases the power operation takes alone: 1, beyond [1/2, 2), negative,
  // zero and subnormal, and exponents that overflow or are SING.
  const std::vector<std::int32_t> all{1, 2, 3, 30, 0, -1, -7, 16383, 30000, -30000, 80};
  for (const Bits base : {one, S::from_int32(3), S::from_double(0.25), S::from_double(-1.5), S::from_int32(0),
                          Bits{0x0000, 1}, S::from_double(1e300), S::from_double(1.0 + 0x1p-60)}) {
    check_series(base, all);
  }
  EXPECT_GT(formed, in_range - in_range / 100) << "of " << in_range;
}

}  // namespace
}  // namespace floodeval::runtime
