// The software backend's faster forms of the power operation's steps
// against the forms they stand in for: F2XM1 in fixed point rounds as the
// working precision does, the test that decides when it may is exact at
// its edges, and the logarithms kept for recent bases are those bases' own.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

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

TEST(SoftPowerSteps, RecentLogarithmsAreTheirOwnBases) {
  // x, 2x (the same significand) and a third base, in an order that finds
  // a kept logarithm, replaces one, and computes one afresh.
  const Bits x{0x3FFF, 0x8A3D70A3D70A3D71};
  const Bits twice_x{0x4000, 0x8A3D70A3D70A3D71};
  const Bits y{0x3FFF, 0x8147AE147AE147AE};
  const std::int32_t n = 7;
  const Bits lx = S::log2_times(x, n);
  const Bits l2x = S::log2_times(twice_x, n);
  EXPECT_NE(lx, l2x);
  EXPECT_EQ(S::log2_times(x, n), lx);
  const Bits ly = S::log2_times(y, n);
  EXPECT_NE(ly, lx);
  EXPECT_EQ(S::log2_times(twice_x, n), l2x);
  EXPECT_EQ(S::log2_times(x, n), lx);
  EXPECT_EQ(S::log2_times(y, n), ly);
  // The same base with another exponent: the kept logarithm times n.
  EXPECT_EQ(S::log2_times(x, -n), S::negate(lx));
}

}  // namespace
}  // namespace floodeval::runtime
