// Expected annual damage of one case, interval by interval, and what each
// protection level leaves of it.
#pragma once

#include "analysis/case_data.h"

namespace floodeval::analysis {

// Sets AVGDMG, DISFREQ, BEFORE, SUMBEFORE, THRESH, RESID, SUMRESID and
// REDPV from NPT, NLEV, FREQ, DMG and YEARS. RESID(K,1) and SUMRESID(K)
// must be 0 on entry (the driver clears them with each level card).
void compute_damage(CaseData& c);

}  // namespace floodeval::analysis
