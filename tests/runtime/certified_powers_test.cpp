// The decision of a single from an enclosure at its edges: on and beside
// the midpoints between singles, below a power of two (where the singles
// below are twice as dense), a carry into the exponent, and the range.
// The steps and the powers are compared with the exact ones over the
// economic section in tests/analysis/certified_powers_test.cpp.
#include "runtime/certified_powers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace floodeval::runtime {
namespace {

TEST(CertifiedPowers, DecidedSingles) {
  struct Case {
    const char* what;
    double value;
    std::uint64_t margin;
    bool decided;
    float single;
  };
  constexpr std::uint64_t none = std::uint64_t{1} << 60;
  const Case cases[] = {
      {"a single itself", 1.0, 0, true, 1.0f},
      {"a single, with the widest margin", 1.0, std::uint64_t{1} << 23, true, 1.0f},
      {"on the midpoint above 1", 1 + 0x1p-24, 0, false, 0},
      {"the margin above that midpoint", 1 + 0x1p-24 + 5 * 0x1p-52, 5, false, 0},
      {"past the margin above it", 1 + 0x1p-24 + 5 * 0x1p-52, 4, true, 1 + 0x1p-23f},
      {"past the margin below it", 1 + 0x1p-24 - 5 * 0x1p-52, 4, true, 1.0f},
      {"on the midpoint below 1", 1 - 0x1p-25, 0, false, 0},
      {"beside it, down", 1 - 0x1p-25 - 0x1p-53, 0, true, 1 - 0x1p-24f},
      {"beside it, up: a carry into the exponent", 1 - 0x1p-25 + 0x1p-53, 0, true, 1.0f},
      {"halfway up to the midpoint below 1", 1 - 0x1p-26, (std::uint64_t{1} << 23), true, 1.0f},
      {"no bound", 1.0, none, false, 0},
      {"the largest in range", 0x1.fffffep126, 2, true, 0x1.fffffep126f},
      {"beyond the range", 0x1p127, 2, false, 0},
      {"the smallest in range", 0x1p-125, 2, true, 0x1p-125f},
      {"below the range", 0x1.fffffep-126, 2, false, 0},
      {"negative", -1.0, 2, false, 0},
      {"zero", 0.0, 2, false, 0},
      {"infinite", std::numeric_limits<double>::infinity(), 2, false, 0},
      {"undefined", std::numeric_limits<double>::quiet_NaN(), 2, false, 0},
  };
  for (const Case& c : cases) {
    float single = -7.0f;
    EXPECT_EQ(decided_single({c.value, c.margin}, single), c.decided) << c.what;
    if (c.decided) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(single), std::bit_cast<std::uint32_t>(c.single)) << c.what;
    }
  }
}

// A sum of opposite signs that cancels widens its margin by as much, and
// one that cancels too far (or to zero) has no bound; no bound stays none
// through every step.
TEST(CertifiedPowers, StepsWidenTheirMargins) {
  float single = 0;
  const Enclosure small = enclosed_sum({1.5, 2}, -1.0);
  EXPECT_EQ(small.value, 0.5);
  EXPECT_GE(small.margin, 2 * 3 + 2u);
  EXPECT_TRUE(decided_single(small, single));
  EXPECT_FALSE(decided_single(enclosed_sum({1.0, 2}, -(1 - 0x1p-24)), single));
  EXPECT_FALSE(decided_single(enclosed_sum({1.0, 2}, -1.0), single));
  const Enclosure none{1.0, std::uint64_t{1} << 60};
  EXPECT_FALSE(decided_single(enclosed_quotient(2.0, none), single));
  EXPECT_FALSE(decided_single(enclosed_sum(none, 2.0), single));
  EXPECT_FALSE(decided_single(enclosed_sum(none, -2.0), single));
}

}  // namespace
}  // namespace floodeval::runtime
