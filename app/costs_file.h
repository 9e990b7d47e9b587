// --costs COSTS: the table of what each level costs, read and matched to
// the deck before the run, so that a table that does not fit the deck
// stops the program before anything is written.
#pragma once

#include <string>

#include "analysis/model/level_costs.h"
#include "app/options.h"

namespace floodeval::app {

// Reads options.costs_file into `costs` and matches it to the deck, the
// first file name: the deck is read once ahead of the run, as the deck
// check reads it, so it must be an ordinary file named on the command
// line. A deck that cannot be opened is left to the run, which reports
// it. Returns the message of a mistake, its line first ("COSTS:LINE:
// ..."), without a line end; empty when the costs fit.
std::string read_costs(const Options& options, analysis::LevelCosts& costs);

}  // namespace floodeval::app
