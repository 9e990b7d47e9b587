// The numeric model: the power operation, the truncating conversion and
// the arithmetic failures with their reports and exit statuses, on the
// backend this build uses.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "runtime/termination.h"

#include "runtime/extended.h"
#include "runtime/power.h"

namespace floodeval::runtime {
namespace {

extended ext(double v) { return extended::from_double(v); }
extended bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return extended::from_bits({sign_exponent, significand});
}
// The largest extended value, and the largest below 80.
const extended largest = bits(0x7FFE, 0xFFFFFFFFFFFFFFFF);
const extended just_below_80 = bits(0x4005, 0x9FFFFFFFFFFFFFFF);

TEST(PowerOperation, ExactCases) {
  struct Case {
    double base;
    std::int32_t n;
    double expected;
  };
  const Case cases[] = {
      {0.0, 0, 1.0},  {0.0, 3, 0.0},    {5.0, 0, 1.0},     {1.0, 7, 1.0},
      {1.0, -80, 1.0}, {-2.0, 3, -8.0}, {-2.0, 2, 4.0},    {2.0, 10, 1024.0},
      {2.0, -2, 0.25}, {0.5, 3, 0.125}, {1.5, -30000, 0.0}, {-0.5, -3, -8.0},
  };
  for (const Case& c : cases) {
    const extended r = power_operation(ext(c.base), c.n);
    EXPECT_EQ(r.bits(), ext(c.expected).bits()) << c.base << "**" << c.n;
  }
  // A subnormal base counts as zero. Scaled exactly: 2^-16000 is normal,
  // 2^-16383 subnormal, and 2^-17000 is below the range (|y| ≥ 16384).
  EXPECT_EQ(power_operation(bits(0x0000, 1), 2).bits(), ext(0.0).bits());
  EXPECT_EQ(power_operation(ext(0x1p-1000), 16).bits(), bits(0x017F, 0x8000000000000000).bits());
  EXPECT_EQ(power_operation(extended::from_parts(1, -5461), 3).bits(), bits(0x0000, 0x4000000000000000).bits());
  EXPECT_EQ(power_operation(ext(0x1p-1000), 17).bits(), ext(0.0).bits());
  // Either side of the smallest normal, of both signs.
  EXPECT_EQ(power_operation(bits(0x0000, 0x7FFFFFFFFFFFFFFF), 1).bits(), ext(0.0).bits());
  EXPECT_EQ(power_operation(bits(0x8000, 0x7FFFFFFFFFFFFFFF), 1).bits(), ext(0.0).bits());
  EXPECT_EQ(power_operation(bits(0x0001, 0x8000000000000000), 1).bits(), bits(0x0001, 0x8000000000000000).bits());
  EXPECT_EQ(power_operation(bits(0x8001, 0x8000000000000000), 1).bits(), bits(0x8001, 0x8000000000000000).bits());
}

TEST(PowerOperation, FactorsOfTheEconomicSection) {
  // (1.08)**n and (1.03)**n agree with the products of repeated rounded
  // multiplication far below single precision, and in every stored single.
  const float rates[] = {0.03f, 0.08f, 0.125f, -0.5f};
  const extended one = extended::from_integer(1);
  for (float rate : rates) {
    const extended base = one + extended::from_single(rate);
    extended product = one;
    for (int n = 1; n <= 80; ++n) {
      product = product * base;
      const extended p = power_operation(base, n);
      EXPECT_LE(std::fabs(((p - product) / product).to_double()), 1e-16) << rate << " " << n;
      EXPECT_EQ(store_single(p), store_single(product)) << rate << " " << n;
    }
  }
}

TEST(TruncatingConversion, TowardZeroThroughSixtyFourBits) {
  EXPECT_EQ(truncating_conversion(just_below_80), 79);
  EXPECT_EQ(truncating_conversion(ext(-2.7)), -2);
  EXPECT_EQ(truncating_conversion(ext(2.7)), 2);
  EXPECT_EQ(truncating_conversion(ext(-0.5)), 0);
  EXPECT_EQ(truncating_conversion(ext(-0.0)), 0);
  // The low 32 bits of the 64-bit integer.
  EXPECT_EQ(truncating_conversion(ext(4294967296.0 + 5.0)), 5);
  EXPECT_EQ(truncating_conversion(ext(2147483648.0)), INT32_MIN);
  EXPECT_EQ(truncating_conversion(ext(-0x1p63)), 0);
  EXPECT_EQ(truncating_conversion(bits(0x403D, 0xFFFFFFFFFFFFFFFF)), -1);  // 2^63 − 1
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
  EXPECT_EQ(store_single(ext(1e-50)), 0.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store_single(-ext(1e-50))), 0x80000000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store_single(ext(1e-40))),
            std::bit_cast<std::uint32_t>(1e-40f));
  // Just above the largest single but closer to it than to 2^128.
  EXPECT_EQ(store_single(ext(static_cast<double>(FLT_MAX) * (1.0 + 0x1p-26))), FLT_MAX);
  // 1 + 2^-24 + 2^-59 is above the tie: rounded once, it goes up; rounded
  // to double first, it would be the tie and go down to 1.
  EXPECT_EQ(store_single(bits(0x3FFF, 0x8000008000000010)), 1.0f + 0x1p-23f);
  EXPECT_EQ(bits(0x3FFF, 0x8000000000000401).to_double(), 1.0 + 0x1p-52);
  EXPECT_EQ(bits(0x3FFF, 0x8000000000000400).to_double(), 1.0);
}

// The ending an operation raises, as "M6103 131": its number and status.
template <class Operation>
std::string raised(Operation operation) {
  try {
    operation();
  } catch (const Ending& e) {
    const std::string text = report_text(e, StatementContext::write, "");
    return text.substr(text.find("error ") + 6, 5) + " " + std::to_string(ending_status(e));
  }
  return "none";
}

TEST(Arithmetic, ReportsAndStatuses) {
  EXPECT_EQ(raised([] { (void)(ext(1.0) / ext(0.0)); }), "M6103 131");
  EXPECT_EQ(raised([] { (void)(ext(0.0) / ext(0.0)); }), "M6101 129");
  EXPECT_EQ(raised([] { (void)store_single(ext(1e39)); }), "M6104 132");
  EXPECT_EQ(raised([] { (void)(largest * ext(2.0)); }), "M6104 132");
  EXPECT_EQ(raised([] { (void)(largest + largest); }), "M6104 132");
  EXPECT_EQ(raised([] { (void)(largest / ext(0.5)); }), "M6104 132");
  EXPECT_EQ(raised([] { (void)truncating_conversion(ext(0x1p63)); }), "M6101 129");
  EXPECT_EQ(raised([] { (void)power_operation(ext(0.0), -1); }), "M6202 1");
  EXPECT_EQ(raised([] { (void)power_operation(ext(1.5), 30000); }), "M6203 1");
  // A power that only the final scaling carries beyond the range.
  EXPECT_EQ(raised([] { (void)(power_operation(ext(2.0), 16383) * ext(2.0)); }), "M6104 132");
  EXPECT_EQ(raised([] { (void)(ext(1.0) / ext(2.0)); }), "none");
}

}  // namespace
}  // namespace floodeval::runtime
