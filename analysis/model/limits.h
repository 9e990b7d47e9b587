// A deck may not ask for more than the arrays hold. A count beyond its
// capacity ends the run right after the card that gave it, with a report
// naming the card and the limit.
#pragma once

#include <cstdint>
#include <optional>

#include "analysis/model/case_data.h"
#include "runtime/runtime_error.h"

namespace floodeval::analysis {

// The error a count card's counts end the run with, if any: the points
// first. The counts may be any size (a deck writer's are).
inline std::optional<runtime::RunTimeError> count_limit_error(std::int64_t npt, std::int64_t nlev) {
  if (npt > max_points) return runtime::RunTimeError::too_many_points;
  if (nlev > max_levels) return runtime::RunTimeError::too_many_levels;
  return std::nullopt;
}

inline std::optional<runtime::RunTimeError> year_limit_error(std::int64_t n) {
  if (n > max_years) return runtime::RunTimeError::too_many_years;
  return std::nullopt;
}

inline void check_count_limits(std::int32_t npt, std::int32_t nlev) {
  if (const auto error = count_limit_error(npt, nlev)) runtime::raise_run_time_error(*error);
}

inline void check_year_limit(std::int32_t n) {
  if (const auto error = year_limit_error(n)) runtime::raise_run_time_error(*error);
}

}  // namespace floodeval::analysis
