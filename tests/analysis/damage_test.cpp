// The damage computation on the worked example and its edge cases, value
// by value as single-precision bit patterns.
#include "analysis/model/damage.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/extended.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

CaseData make_case(const std::vector<float>& freq, const std::vector<float>& dmg,
                   const std::vector<std::int32_t>& years) {
  CaseData c;
  c.NPT = static_cast<std::int32_t>(freq.size());
  c.NLEV = static_cast<std::int32_t>(years.size());
  for (int j = 1; j <= c.NPT; ++j) {
    c.FREQ(j) = freq[static_cast<std::size_t>(j - 1)];
    c.DMG(j) = dmg[static_cast<std::size_t>(j - 1)];
  }
  for (int k = 1; k <= c.NLEV; ++k) {
    c.YEARS(k) = years[static_cast<std::size_t>(k - 1)];
    c.RESID(k, 1) = 0;
    c.SUMRESID(k) = 0;
  }
  return c;
}

CaseData worked_example() {
  return make_case({50, 20, 10, 4, 2, 1, 0.5f, 0.19f, 0.1f}, {0, 1.5f, 4, 9, 15, 22, 30, 41, 50},
                   {10, 100, 500});
}

TEST(Damage, WorkedExampleValueByValue) {
  CaseData c = worked_example();
  compute_damage(c);
  const float avgdmg[] = {0, 0.75f, 2.75f, 6.5f, 12, 18.5f, 26, 35.5f, 45.5f};
  const float disfreq[] = {0,           0.299999982f,  0.099999994f,  0.0599999987f, 0.0199999996f,
                           0.00999999978f, 0.00499999989f, 0.00309999986f, 0.000899999926f};
  const float before[] = {0,           0.224999994f, 0.275000006f, 0.389999986f, 0.239999995f,
                          0.185000002f, 0.129999995f, 0.11005f,     0.0409499966f};
  // The first interval that each level keeps.
  const int first_kept[] = {4, 7, 9};
  for (int j = 1; j <= 9; ++j) {
    EXPECT_EQ(bits(c.AVGDMG(j)), bits(avgdmg[j - 1])) << "AVGDMG " << j;
    EXPECT_EQ(bits(c.DISFREQ(j)), bits(disfreq[j - 1])) << "DISFREQ " << j;
    EXPECT_EQ(bits(c.BEFORE(j)), bits(before[j - 1])) << "BEFORE " << j;
    for (int k = 1; k <= 3; ++k) {
      float expected = j >= first_kept[k - 1] ? before[j - 1] : 0.0f;
      EXPECT_EQ(bits(c.RESID(k, j)), bits(expected)) << "RESID " << k << "," << j;
    }
  }
  EXPECT_EQ(bits(c.SUMBEFORE), bits(1.59599984f));
  EXPECT_EQ(bits(c.SUMRESID(1)), bits(1.09599996f));
  EXPECT_EQ(bits(c.SUMRESID(2)), bits(0.280999988f));
  EXPECT_EQ(bits(c.SUMRESID(3)), bits(0.0409499966f));
  EXPECT_EQ(bits(c.REDPV(1)), bits(0.499999881f));
  EXPECT_EQ(bits(c.REDPV(2)), bits(1.31499982f));
  EXPECT_EQ(bits(c.REDPV(3)), bits(1.5550499f));
  // Each level's threshold, kept for those who judge the levels after.
  EXPECT_EQ(bits(c.THRESH(1)), bits(10.0f));
  EXPECT_EQ(bits(c.THRESH(2)), bits(1.0f));
  EXPECT_EQ(bits(c.THRESH(3)), bits(0.19f));
}

TEST(Damage, BeforeUsesTheUnroundedDiscreteFrequency) {
  CaseData c = worked_example();
  compute_damage(c);
  // The product of the two stored factors would differ in the last bit.
  EXPECT_NE(bits(c.BEFORE(3)), bits(c.DISFREQ(3) * c.AVGDMG(3)));
  EXPECT_EQ(bits(c.DISFREQ(3) * c.AVGDMG(3)), bits(0.274999976f));
}

TEST(Damage, ThresholdBoundaries) {
  // With a 500-year level (threshold 0.19) a point at 0.19 is removed and
  // a point at 0.18 remains.
  CaseData c = make_case({1, 0.19f, 0.18f}, {10, 20, 30}, {500, 1, 20000, -5});
  compute_damage(c);
  EXPECT_EQ(c.RESID(1, 2), 0.0f);
  EXPECT_EQ(bits(c.RESID(1, 3)), bits(c.BEFORE(3)));
  // 1 year: threshold 100, every interval remains.
  EXPECT_EQ(bits(c.RESID(2, 2)), bits(c.BEFORE(2)));
  EXPECT_EQ(bits(c.RESID(2, 3)), bits(c.BEFORE(3)));
  // Above 10,000 years and negative return periods remove everything.
  for (int k = 3; k <= 4; ++k) {
    EXPECT_EQ(c.SUMRESID(k), 0.0f);
    EXPECT_EQ(bits(c.REDPV(k)), bits(c.SUMBEFORE));
  }
}

TEST(Damage, DegenerateCurves) {
  // No interval: every sum and reduction is zero, and a zero return
  // period is never divided by.
  for (std::int32_t points : {0, 1, -3}) {
    CaseData c = make_case({}, {}, {0, 10});
    c.NPT = points;
    if (points == 1) {
      c.FREQ(1) = 5;
      c.DMG(1) = 7;
    }
    compute_damage(c);
    EXPECT_EQ(c.SUMBEFORE, 0.0f);
    EXPECT_EQ(c.REDPV(1), 0.0f);
    EXPECT_EQ(c.REDPV(2), 0.0f);
  }
  // Equal frequencies give a zero interval; a rising one a negative one.
  CaseData c = make_case({10, 10, 20}, {1, 2, 3}, {});
  compute_damage(c);
  EXPECT_EQ(c.DISFREQ(2), 0.0f);
  EXPECT_EQ(c.BEFORE(2), 0.0f);
  EXPECT_LT(c.BEFORE(3), 0.0f);
  EXPECT_EQ(bits(c.SUMBEFORE), bits(c.BEFORE(3)));
}

TEST(Damage, ZeroReturnPeriodDividesByZero) {
  CaseData c = make_case({10, 5}, {1, 2}, {0});
  try {
    compute_damage(c);
    ADD_FAILURE() << "no ending raised";
  } catch (const runtime::Ending& e) {
    EXPECT_EQ(e.kind, runtime::Ending::Kind::floating_point);
    EXPECT_EQ(runtime::ending_status(e), 131);
  }
}

// A fault leaves the step where the computation stopped: the interval,
// and the level inside it.
TEST(Damage, FaultLeavesTheStepThatFailed) {
  struct Fault {
    const char* what;
    CaseData c;
    int interval, level;
  };
  const Fault faults[] = {
      {"a return period of 0, met at the first interval", make_case({10, 5, 1}, {1, 2, 3}, {20, 0}), 2, 2},
      // A discrete frequency of 10.05 times an average of 1.5E38.
      {"an interval's damage that overflows its store", make_case({10, 5, -1000}, {1, 2, 3.0e38f}, {20}), 3, 0},
  };
  for (Fault f : faults) {
    DamageStep at;
    try {
      compute_damage(f.c, at);
      ADD_FAILURE() << f.what << ": no ending raised";
    } catch (const runtime::Ending& e) {
      EXPECT_EQ(e.kind, runtime::Ending::Kind::floating_point) << f.what;
    }
    EXPECT_EQ(at.interval, f.interval) << f.what;
    EXPECT_EQ(at.level, f.level) << f.what;
  }
}

// The section as its steps read: every operation tested, and the
// threshold formed anew at every interval. compute_damage takes quicker
// steps and must leave every item, fault and step as this does.
void damage_by_steps(CaseData& c, DamageStep& at) {
  using runtime::extended;
  using runtime::store_single;
  const auto load = [](float v) { return extended::from_single(v); };
  const extended two = load(2.0f);
  const extended hundredth = load(std::bit_cast<float>(0x3C23D70Au));
  const extended one = load(1.0f);
  const extended hundred = load(100.0f);
  c.SUMBEFORE = 0;
  c.AVGDMG(1) = 0;
  c.DISFREQ(1) = 0;
  c.BEFORE(1) = 0;
  for (int j = 2; j <= c.NPT; ++j) {
    at = {j, 0};
    c.AVGDMG(j) = store_single((load(c.DMG(j - 1)) + load(c.DMG(j))) / two);
    const extended d = (load(c.FREQ(j - 1)) - load(c.FREQ(j))) * hundredth;
    c.DISFREQ(j) = store_single(d);
    const extended b = d * load(c.AVGDMG(j));
    c.BEFORE(j) = store_single(b);
    c.SUMBEFORE = store_single(b + load(c.SUMBEFORE));
    for (int k = 1; k <= c.NLEV; ++k) {
      at.level = k;
      const extended scaled = one / extended::from_integer(c.YEARS(k)) * hundred * hundred;
      c.THRESH(k) = store_single(extended::from_integer(runtime::truncating_conversion(scaled)) / hundred);
      c.RESID(k, j) = c.BEFORE(j);
      if (!(c.FREQ(j) < c.THRESH(k))) c.RESID(k, j) = 0;
      c.SUMRESID(k) = store_single(load(c.RESID(k, j)) + load(c.SUMRESID(k)));
    }
  }
  at.interval = 0;
  for (int k = 1; k <= c.NLEV; ++k) {
    at.level = k;
    c.REDPV(k) = store_single(load(c.SUMBEFORE) - load(c.SUMRESID(k)));
  }
}

struct Outcome {
  CaseData c;
  DamageStep at;
  std::optional<int> status;  // of the ending raised, if any
};

template <class Compute>
Outcome outcome_of(const CaseData& input, Compute compute) {
  Outcome o{input, {}, std::nullopt};
  try {
    compute(o.c, o.at);
  } catch (const runtime::Ending& e) {
    o.status = runtime::ending_status(e);
  }
  return o;
}

// The bits of every item the section stores, each array whole, so that an
// item stored where the steps store none shows too.
std::vector<std::uint32_t> stored_items(const CaseData& c) {
  std::vector<std::uint32_t> items = {bits(c.SUMBEFORE)};
  for (int j = 1; j <= 20; ++j) {
    for (float v : {c.AVGDMG(j), c.DISFREQ(j), c.BEFORE(j)}) items.push_back(bits(v));
  }
  for (int k = 1; k <= max_levels; ++k) {
    for (float v : {c.THRESH(k), c.SUMRESID(k), c.REDPV(k)}) items.push_back(bits(v));
    for (int j = 1; j <= max_points; ++j) items.push_back(bits(c.RESID_run(j)[k - 1]));
  }
  return items;
}

// Random cases: deck-like values, values from any bit pattern (huge ones
// that overflow a store among them), signed zeros and subnormals, the
// return periods that fall short, 0 and negative ones.
TEST(Damage, QuickStepsMatchTheStepsAsTheyRead) {
  std::mt19937_64 rng(3434);
  const auto pick = [&](std::uint64_t n) { return static_cast<int>(rng() % n); };
  const auto value = [&]() -> float {
    switch (pick(6)) {
      case 0: return static_cast<float>(pick(1000000)) / 100.0f;
      case 1: return static_cast<float>(pick(100000)) / 10000.0f;
      case 2: return std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0xFF7FFFFFu);
      case 3: return pick(2) ? 0.0f : -0.0f;
      case 4: return std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x807FFFFFu);
      default: return (pick(2) ? 1.0f : -1.0f) * std::bit_cast<float>(0x7E000000u + (static_cast<std::uint32_t>(rng()) & 0x00FFFFFFu));
    }
  };
  const std::int32_t periods[] = {0, 1, 2, 3, 7, 10, 100, 125, 250, 500, 1000, 2000, 10000, 10001, -500, -1};
  int faults = 0;
  for (int n = 0; n < 200000; ++n) {
    CaseData c;
    c.NPT = pick(17) - 1;
    c.NLEV = pick(7) - 1;
    for (int j = 1; j <= max_points; ++j) {
      c.FREQ(j) = value();
      c.DMG(j) = value();
    }
    for (int k = 1; k <= max_levels; ++k) {
      c.YEARS(k) = pick(3) ? periods[pick(std::size(periods))] : static_cast<std::int32_t>(rng());
      c.RESID(k, 1) = 0;
      c.SUMRESID(k) = 0;
    }
    const Outcome quick = outcome_of(c, [](CaseData& d, DamageStep& at) { compute_damage(d, at); });
    const Outcome steps = outcome_of(c, damage_by_steps);
    faults += steps.status.has_value();
    ASSERT_EQ(quick.status, steps.status) << "case " << n;
    ASSERT_EQ(quick.at.interval, steps.at.interval) << "case " << n;
    ASSERT_EQ(quick.at.level, steps.at.level) << "case " << n;
    ASSERT_EQ(stored_items(quick.c), stored_items(steps.c)) << "case " << n;
  }
  // Both outcomes were met.
  EXPECT_GT(faults, 1000);
  EXPECT_LT(faults, 199000);
}

// The threshold from the integer quotient against its steps in extended,
// every operation tested, for every return period of up to six digits and
// the extremes.
TEST(Damage, ThresholdMatchesItsTestedSteps) {
  using runtime::extended;
  const extended one = extended::from_single(1.0f);
  const extended hundred = extended::from_single(100.0f);
  std::vector<std::int32_t> periods = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
  for (std::int32_t y = -999999; y <= 999999; ++y) {
    if (y != 0) periods.push_back(y);
  }
  for (std::int32_t y : periods) {
    const extended scaled = one / extended::from_integer(y) * hundred * hundred;
    const float steps = runtime::store_single(extended::from_integer(runtime::truncating_conversion(scaled)) / hundred);
    ASSERT_EQ(bits(level_threshold(y)), bits(steps)) << y;
  }
}

}  // namespace
}  // namespace floodeval::analysis
