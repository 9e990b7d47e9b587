// The economic section's faults excluded by ranges against the section
// computed: wherever the ranges tell that no step can fault, the steps,
// by the certified powers and by the exact ones, raise nothing. A table
// of cards at the ranges' edges, each with the verdict it must get, and a
// sweep of rates, lives and reductions from 0 to the largest single, which
// prints the share the ranges decide.
#include "analysis/model/economic_ranges.h"

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/model/economics.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

class NoSteps final : public EconomicSteps {
 public:
  void stored(const CaseData&, Stored, std::int32_t) override {}
};

CaseData economic_case(float G, float I, std::int32_t N, const std::vector<float>& reductions) {
  CaseData c;
  c.G = G;
  c.I = I;
  c.N = N;
  c.NLEV = static_cast<std::int32_t>(reductions.size());
  for (std::size_t k = 0; k < reductions.size(); ++k) c.REDPV(static_cast<int>(k) + 1) = reductions[k];
  return c;
}

// Whether the section's steps fault on c, by the given route.
bool faults(CaseData c, PowerRoute route) {
  const runtime::ArithmeticScope arithmetic;
  NoSteps steps;
  EconomicProgress at;
  try {
    compute_economics(c, steps, at, route);
  } catch (const runtime::Ending&) {
    return true;
  }
  return false;
}

struct RangeCase {
  const char* what;
  float G, I;
  std::int32_t N;
  std::vector<float> reductions;
  bool excluded;  // the ranges tell that no step faults
};

TEST(EconomicRanges, VerdictsAtTheEdges) {
  const float big = FLT_MAX;
  const RangeCase cases[] = {
      {"the worked example", 0.03f, 0.08f, 30, {0.5f, 1.315f, 1.555f}, true},
      {"no growth", 0.0f, 0.05f, 80, {1.0f}, true},
      {"a falling value", -0.4999f, 0.02f, 80, {1.0f}, true},
      {"a negative rate of interest", 0.02f, -0.4999f, 80, {1.0f}, true},
      {"both rates at the top", 1.0f, 1.0f, 80, {1.0e30f}, true},
      {"ratios that overflow", 1.0f, -0.5f, 80, {1.0f}, false},
      {"the longest life", 0.05f, 0.05f, 80, {1.0f}, true},
      {"one year", 0.05f, 0.05f, 1, {1.0e37f}, true},
      {"a tiny rate of interest", 0.03f, 1.0e-6f, 30, {1.0f}, true},
      {"no level", 0.03f, 0.08f, 30, {}, true},
      {"a zero reduction", 0.03f, 0.08f, 30, {0.0f, -0.0f}, true},
      {"a negative reduction", 0.03f, 0.08f, 30, {-1.0e30f}, true},
      {"a reduction near the largest single", 0.0f, 0.05f, 30, {big}, false},
      {"a reduction beyond the bounds' reach", 0.0f, -0.4f, 80, {1.0e30f}, false},
      {"a rate of interest of 0", 0.03f, 0.0f, 30, {1.0f}, false},
      {"a rate of interest below the ranges", 0.03f, 1.0e-7f, 30, {1.0f}, false},
      {"a rate of interest of -1", 0.03f, -1.0f, 30, {1.0f}, false},
      {"a rate of interest near -1", 0.03f, -0.9999f, 30, {1.0f}, false},
      {"a growth of -1", -1.0f, 0.05f, 30, {1.0f}, false},
      {"a rate in per cent", 5.0f, 8.0f, 30, {1.0f}, false},
      {"a huge rate", 0.03f, 3.0e38f, 30, {1.0f}, false},
      {"a tiny growth", 1.0e-38f, 0.05f, 30, {1.0f}, true},
      {"a subnormal rate of interest", 0.03f, 1.0e-45f, 30, {1.0f}, false},
      {"a life of 0", 0.03f, 0.08f, 0, {1.0f}, false},
      {"a negative life", 0.03f, 0.08f, -5, {1.0f}, false},
  };
  for (const RangeCase& t : cases) {
    SCOPED_TRACE(t.what);
    const CaseData c = economic_case(t.G, t.I, t.N, t.reductions);
    EXPECT_EQ(economics_cannot_fault(c), t.excluded);
    if (economics_cannot_fault(c)) {
      EXPECT_FALSE(faults(c, PowerRoute::certified));
      EXPECT_FALSE(faults(c, PowerRoute::exact));
    }
  }
}

// Rates of four and seven decimals across and beyond the ranges, every
// life to 80 (and some beyond the bounds' reach), and reductions from 0 to
// the largest single: no case the ranges decide faults.
TEST(EconomicRanges, NoDecidedCaseFaults) {
  const std::vector<float> rates = [] {
    std::vector<float> r;
    for (int k = -10000; k <= 10000; k += 293) r.push_back(static_cast<float>(k) / 10000);
    for (float v : {-0.5f, -0.4999999f, -0.5000001f, 1.0f, 1.0000001f, 0.9999999f, 9.5367e-7f, 9.5368e-7f,
                    -9.5368e-7f, 2.0f, 3.0f, 0.0f}) {
      r.push_back(v);
    }
    return r;
  }();
  const std::int32_t lives[] = {1, 2, 3, 7, 30, 64, 79, 80};
  const std::vector<float> reductions[] = {{1.0f}, {0.0f, 1.0e20f}, {1.0e30f}, {3.0e37f}, {FLT_MAX}};
  std::uint64_t asked = 0;
  std::uint64_t decided = 0;
  std::uint64_t faulted = 0;
  for (float G : rates) {
    for (float I : rates) {
      for (std::int32_t N : lives) {
        for (const std::vector<float>& r : reductions) {
          const CaseData c = economic_case(G, I, N, r);
          ++asked;
          if (!economics_cannot_fault(c)) {
            // Those it leaves to the steps, sampled: some of them fault.
            if ((asked & 63) == 0 && faults(c, PowerRoute::certified)) ++faulted;
            continue;
          }
          ++decided;
          ASSERT_FALSE(faults(c, PowerRoute::certified)) << "G " << G << " I " << I << " N " << N << " REDPV " << r[0];
        }
      }
    }
  }
  std::printf("[ ranges ] %" PRIu64 " of %" PRIu64 " cases decided without the steps (%.1f%%); %" PRIu64
              " of the sampled others faulted\n",
              decided, asked, 100.0 * static_cast<double>(decided) / static_cast<double>(asked), faulted);
  EXPECT_GT(decided, 0u);
  EXPECT_GT(faulted, 0u);
}

}  // namespace
}  // namespace floodeval::analysis
