// Which intervals each protection level leaves, as the damage computation
// counts them, and the levels that leave exactly the same ones: a level
// removes an interval whole or not at all, so two levels whose thresholds
// fall into the same interval of the curve give the same results. A case
// is read as the case data name it (BEFORE(j), RESID_run(j), YEARS(k)),
// from the case data themselves or from the run's tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/case_data.h"

namespace floodeval::analysis {

// An interval whose BEFORE is `before` and whose RESID under a level is
// `resid` remains under that level: its damage stays there whole. An
// interval that counts nothing (a BEFORE of zero) does not remain.
inline bool interval_remains(float before, float resid) {
  return before != 0 && std::memcmp(&resid, &before, sizeof resid) == 0;
}

// Interval j (from point j-1 to point j) remains under level k.
template <class Case>
bool interval_remains(const Case& c, int k, int j) {
  return interval_remains(c.BEFORE(j), c.RESID_run(j)[k - 1]);
}

// Level k removes every interval of the curve, by the threshold the
// damage computation stored (so for a case whose damage is computed); a
// curve of fewer than two points has none to leave.
bool removes_every_interval(const CaseData& c, int k);

// The groups of two or more of the first `levels` levels that leave the
// same intervals of the first `points` points, each group in level order;
// for a case whose damage is computed. The counts are taken as the damage
// computation takes them: a negative one is none.
template <class Case>
std::vector<std::vector<int>> levels_sharing_intervals(const Case& c, int levels, int points) {
  // The counts may come straight from a count card: a negative count reads
  // no card, and no case holds more than the tables.
  levels = std::clamp(levels, 0, max_levels);
  points = std::clamp(points, 0, max_points);
  std::vector<std::vector<int>> groups;
  std::array<bool, max_levels + 1> grouped{};
  const auto same = [&](int a, int b) {
    for (int j = 2; j <= points; ++j) {
      if (interval_remains(c, a, j) != interval_remains(c, b, j)) return false;
    }
    return true;
  };
  for (int a = 1; a <= levels; ++a) {
    if (grouped[static_cast<std::size_t>(a)]) continue;
    std::vector<int> group{a};
    for (int b = a + 1; b <= levels; ++b) {
      if (!grouped[static_cast<std::size_t>(b)] && c.YEARS(b) != c.YEARS(a) && same(a, b)) {
        group.push_back(b);
        grouped[static_cast<std::size_t>(b)] = true;
      }
    }
    if (group.size() > 1) groups.push_back(std::move(group));
  }
  return groups;
}

// A level's exceedance frequency in percent, as a reader writes it:
// 100 years -> "1%", 200 -> "0.5%", 3 -> "33.33%".
std::string level_frequency_text(std::int32_t years);

// How the text is set: as sentences of a page ("The 100-year ... apart."),
// or as one clause of a finding ("the 100-year ...; add ... apart").
enum class TextForm { sentences, clause };

// "The 100-year and 200-year levels leave the same intervals (...)": what
// a reader is told about one group, given the return periods of its
// levels in order, with advice on the point to add.
std::string shared_intervals_text(const std::vector<std::int32_t>& years, TextForm form = TextForm::sentences);

template <class Case>
std::string shared_intervals_text(const Case& c, const std::vector<int>& group, TextForm form = TextForm::sentences) {
  std::vector<std::int32_t> years;
  for (int k : group) years.push_back(c.YEARS(k));
  return shared_intervals_text(years, form);
}

}  // namespace floodeval::analysis
