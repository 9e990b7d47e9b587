// The whole control flow of a run: the option card, then case after case
// until the END card, then the normal stop.
#pragma once

#include "analysis/run_state.h"

namespace floodeval::analysis {

// Returns at the END card; every other ending is raised.
void drive(RunState& run);

}  // namespace floodeval::analysis
