// The economic section of a case: growth and discount factors per year,
// the capital recovery factor, ALPHA and the reduction in total value.
#pragma once

#include <cstdint>

#include "analysis/model/case_data.h"
#include "analysis/model/run_observer.h"
#include "analysis/model/run_state.h"

namespace floodeval::runtime {
struct PowerCounts;
}

namespace floodeval::analysis {

// The step the computation is on; a fault raised there leaves it set.
enum class EconomicStep { crf, growth, discount, ratio, ratio_sum, alpha, total_value };

struct EconomicProgress {
  EconomicStep step = EconomicStep::crf;
  std::int32_t year = 0;  // growth to ratio_sum: the year
  int level = 0;          // total_value: the level
};

// Told each group of items as soon as it is stored (crf, year with its
// index, ratio_sum, alpha, total_value), before the computation goes on.
class EconomicSteps {
 public:
  virtual void stored(const CaseData& c, Stored item, std::int32_t index) = 0;

 protected:
  ~EconomicSteps() = default;
};

// The run's economic section of the report, W10 to W16, in step with the
// computation: each statement goes out as soon as its items are stored
// (each year row as soon as its year is computed), after the run's
// observer has been told of them.
struct EconomicReport {
  RunState& run;
};

// How the powers' singles are formed: from the powers' enclosures wherever
// these decide them, and exactly elsewhere (runtime/certified_powers.h),
// as every run does; or each by the power operation and the exact steps,
// which the first must match in every bit.
enum class PowerRoute { certified, exact };

// The arithmetic from G, I, N and REDPV(1..NLEV): CRF, GROW, DISC, RATIO,
// SUMRATIO, ALPHA and REDTV, with `at` kept at the step in progress. With
// the report, the same arithmetic writes each statement where its items
// are stored, with no virtual call between. With `counts`, the powers
// asked and those the power operation gave are added to it; `route` is for
// the tests that hold the two routes apart.
void compute_economics(CaseData& c, EconomicSteps& steps, EconomicProgress& at,
                       PowerRoute route = PowerRoute::certified, runtime::PowerCounts* counts = nullptr);
void compute_economics(CaseData& c, EconomicReport report, EconomicProgress& at);

}  // namespace floodeval::analysis
