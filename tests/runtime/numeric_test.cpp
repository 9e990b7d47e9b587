// The numeric model: the power operation, the truncating conversion and
// the arithmetic failures with their reports and exit statuses.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "runtime/extended.h"
#include "runtime/power.h"

namespace floodeval::runtime {
namespace {

extended ext(long double v) { return extended::from_native(v); }

TEST(PowerOperation, ExactCases) {
  struct Case {
    long double base;
    std::int32_t n;
    long double expected;
  };
  const Case cases[] = {
      {0.0L, 0, 1.0L},  {0.0L, 3, 0.0L},    {5.0L, 0, 1.0L},     {1.0L, 7, 1.0L},
      {1.0L, -80, 1.0L}, {-2.0L, 3, -8.0L}, {-2.0L, 2, 4.0L},    {2.0L, 10, 1024.0L},
      {2.0L, -2, 0.25L}, {0.5L, 3, 0.125L}, {1.5L, -30000, 0.0L},
  };
  for (const Case& c : cases) {
    long double r = power_operation(ext(c.base), c.n).native();
    EXPECT_EQ(r, c.expected) << c.base << "**" << c.n;
    EXPECT_FALSE(std::signbit(r) && c.expected == 0.0L) << c.base << "**" << c.n;
  }
}

TEST(PowerOperation, FactorsOfTheEconomicSection) {
  // (1.08)**n and (1.03)**n agree with the exactly rounded powers far below
  // single precision.
  const float rates[] = {0.03f, 0.08f, 0.125f, -0.5f};
  for (float rate : rates) {
    long double base = 1.0L + static_cast<long double>(rate);
    long double product = 1.0L;
    for (int n = 1; n <= 80; ++n) {
      product *= base;
      long double p = power_operation(ext(base), n).native();
      EXPECT_LE(std::fabs(p - product) / product, 1e-16L) << rate << " " << n;
      EXPECT_EQ(static_cast<float>(p), static_cast<float>(product)) << rate << " " << n;
    }
  }
}

TEST(TruncatingConversion, TowardZeroThroughSixtyFourBits) {
  EXPECT_EQ(truncating_conversion(ext(std::nextafter(80.0L, 0.0L))), 79);
  EXPECT_EQ(truncating_conversion(ext(-2.7L)), -2);
  EXPECT_EQ(truncating_conversion(ext(2.7L)), 2);
  EXPECT_EQ(truncating_conversion(ext(-0.5L)), 0);
  // The low 32 bits of the 64-bit integer.
  EXPECT_EQ(truncating_conversion(ext(4294967296.0L + 5.0L)), 5);
  EXPECT_EQ(truncating_conversion(ext(2147483648.0L)), INT32_MIN);
}

TEST(Threshold, ExtendedPrecisionCutsFiveReturnPeriodsShort) {
  // trunc((1/YEARS × 100) × 100): the return periods that divide 10,000
  // evenly but come out one hundredth short.
  auto m = [](std::int32_t years) {
    extended hundred = extended::from_single(100.0f);
    return truncating_conversion(extended::from_single(1.0f) / extended::from_integer(years) *
                                 hundred * hundred);
  };
  EXPECT_EQ(m(125), 79);
  EXPECT_EQ(m(250), 39);
  EXPECT_EQ(m(500), 19);
  EXPECT_EQ(m(1000), 9);
  EXPECT_EQ(m(2000), 4);
  EXPECT_EQ(m(-500), -19);
  const std::pair<std::int32_t, std::int32_t> exact[] = {
      {1, 10000}, {2, 5000}, {3, 3333}, {7, 1428}, {10, 1000}, {25, 400},
      {100, 100}, {200, 50}, {400, 25}, {10000, 1}, {10001, 0}, {1000000, 0}};
  for (auto [years, expected] : exact) EXPECT_EQ(m(years), expected) << years;
  // Every other positive return period up to 10,000 truncates exactly.
  int short_by_one = 0;
  for (std::int32_t years = 1; years <= 10000; ++years) {
    int got = m(years);
    int exact_cut = 10000 / years;
    if (got != exact_cut) {
      EXPECT_EQ(got, exact_cut - 1) << years;
      ++short_by_one;
    }
  }
  EXPECT_EQ(short_by_one, 5);
}

TEST(Stores, RoundToNearestSingle) {
  EXPECT_EQ(store_single(ext(1e-50L)), 0.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store_single(ext(1e-40L))),
            std::bit_cast<std::uint32_t>(1e-40f));
  // Just above the largest single but closer to it than to 2^128.
  EXPECT_EQ(store_single(ext(static_cast<long double>(FLT_MAX) * (1.0L + 0x1p-26L))), FLT_MAX);
}

TEST(ArithmeticDeathTest, ReportsAndStatuses) {
  EXPECT_EXIT(ext(1.0L) / ext(0.0L), ::testing::ExitedWithCode(131),
              "^\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n$");
  EXPECT_EXIT(ext(0.0L) / ext(0.0L), ::testing::ExitedWithCode(129),
              "^\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n$");
  EXPECT_EXIT(store_single(ext(1e39L)), ::testing::ExitedWithCode(132),
              "^\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n$");
  EXPECT_EXIT(ext(LDBL_MAX) * ext(2.0L), ::testing::ExitedWithCode(132), "M6104");
  EXPECT_EXIT(truncating_conversion(ext(0x1p63L)), ::testing::ExitedWithCode(129), "M6101");
  EXPECT_EXIT(power_operation(ext(0.0L), -1), ::testing::ExitedWithCode(1),
              "^\r\nrun-time error M6202: MATH\r\n- \\*\\* : SING error\r\n$");
  EXPECT_EXIT(power_operation(ext(1.5L), 30000), ::testing::ExitedWithCode(1),
              "^\r\nrun-time error M6203: MATH\r\n- \\*\\* : OVERFLOW error\r\n$");
}

}  // namespace
}  // namespace floodeval::runtime
