// Expected annual damage of one case, interval by interval, and what each
// protection level leaves of it.
#pragma once

#include <cstdint>

#include "analysis/model/case_data.h"
#include "recordio/unit_table.h"
#include "runtime/extended.h"

namespace floodeval::analysis {

// The threshold of a return period: the level's frequency in percent, cut
// (not rounded) to two decimals, all in extended: 1000 years gives 0.09,
// 3 years 33.33. A return period of 0 is the division by zero.
inline float level_threshold(std::int32_t years) {
  using runtime::extended;
  const extended one = extended::from_single(1.0f);
  const extended hundred = extended::from_single(100.0f);
  const extended scaled = one / extended::from_integer(years) * hundred * hundred;
  const std::int32_t m = runtime::truncating_conversion(scaled);
  return runtime::store_single(extended::from_integer(m) / hundred);
}

// A level removes an interval whole when the frequency of the interval's
// rarer end is not below the level's stored threshold: a point at the
// threshold is removed (500 years, 0.19: a point at 0.19 goes, one at
// 0.18 stays).
inline bool removes_interval(float threshold, float freq) { return !(freq < threshold); }

// Where the computation is: the interval ending at point `interval` (0
// once the intervals are done) and, inside it or after them, the level.
// A fault raised on the way leaves it at the step that failed.
struct DamageStep {
  int interval = 0;
  int level = 0;
};

// Sets AVGDMG, DISFREQ, BEFORE, SUMBEFORE, THRESH, RESID, SUMRESID and
// REDPV from NPT, NLEV, FREQ, DMG and YEARS. RESID(K,1) and SUMRESID(K)
// must be 0 on entry (the walk of the cards clears them with each level
// card).
void compute_damage(CaseData& c, DamageStep& at);
inline void compute_damage(CaseData& c) {
  DamageStep at;
  compute_damage(c, at);
}

// The report's damage section of the case, W1 to W9, once its damage is
// stored: the economic section is written beside its computation in the
// same way (compute_economics with an EconomicReport).
void write_damage_report(recordio::UnitTable& units, const CaseData& c);

}  // namespace floodeval::analysis
