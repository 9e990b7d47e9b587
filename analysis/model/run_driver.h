// The run's drive: the walk of the cards (card_walk.h) with each card
// read by its compiled read statement and the report written as the
// items are stored.
#pragma once

#include "analysis/model/run_state.h"

namespace floodeval::analysis {

// Returns at the END card; every other ending is raised.
void drive(RunState& run);

}  // namespace floodeval::analysis
