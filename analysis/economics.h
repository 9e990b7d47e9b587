// The economic section of a case: growth and discount factors per year,
// the capital recovery factor, ALPHA and the reduction in total value.
#pragma once

#include "analysis/run_state.h"

namespace floodeval::analysis {

// Reads the economic card (R6) and writes W10 to W16 in step with the
// computation: each year row goes out as soon as its year is computed.
void economic_section(RunState& run);

}  // namespace floodeval::analysis
