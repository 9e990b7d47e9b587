// A deck may not ask for more than the arrays hold. A count beyond its
// capacity ends the run right after the card that gave it, with a report
// naming the card and the limit.
#pragma once

#include <cstdint>

#include "analysis/case_data.h"
#include "runtime/runtime_error.h"

namespace floodeval::analysis {

inline void check_count_limits(std::int32_t npt, std::int32_t nlev) {
  if (npt > max_points) runtime::raise_run_time_error(runtime::RunTimeError::too_many_points);
  if (nlev > max_levels) runtime::raise_run_time_error(runtime::RunTimeError::too_many_levels);
}

inline void check_year_limit(std::int32_t n) {
  if (n > max_years) runtime::raise_run_time_error(runtime::RunTimeError::too_many_years);
}

}  // namespace floodeval::analysis
