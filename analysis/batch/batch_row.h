// A deck's row of a batch: how its run ended, typed, as runs.csv and the
// C interface's table of runs give it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/model/run.h"

namespace floodeval::analysis {

// How a deck's report compares with its archived report, when the batch
// compares them.
enum class ArchiveComparison { none, same, differs, missing };

// "same", "differs", "missing"; empty for none.
std::string_view archive_comparison_name(ArchiveComparison c);

struct BatchRow {
  std::string deck;     // as given: the label in every message
  int status = 0;       // the run's exit status
  std::string message;  // the ending on one line, and what else failed
  std::string errors;   // what the run wrote to standard error, and what else failed, a line each
  ArchiveComparison compare = ArchiveComparison::none;
};

// The row of a deck's run. An export that could not be written whole
// makes the status an error and is named after the ending; an internal
// error is named by its first line.
BatchRow batch_row(std::string deck, const RunResult& result, const std::vector<std::string>& export_failures = {});

// A deck whose run could not be made or taken in (memory ran out): an
// error, `why` its message, added to its messages.
void fail_batch_row(BatchRow& row, const std::string& why);

// "3 decks: 2 ran to the stop, 1 failed".
std::string batch_outcome(std::size_t decks, std::size_t failed);

}  // namespace floodeval::analysis
