// The damage computation on the worked example and its edge cases, value
// by value as single-precision bit patterns.
#include "analysis/model/damage.h"

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace floodeval::analysis
