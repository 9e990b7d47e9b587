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
#include <limits>
#include <string>
#include <vector>

#include "analysis/model/case_data.h"
#include "analysis/model/damage.h"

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

// A level as the note on shared intervals names it: its return period and
// the threshold the damage computation stores for it.
struct LevelMark {
  std::int32_t years = 0;
  float threshold = 0;
};

// "The 100-year and 200-year levels leave the same intervals (...)": what
// a reader is told about one group, given its levels in order and the
// frequency of the curve's most frequent point, with advice on the point
// to add. A point at or above the rarest level's threshold and below the
// most frequent level's ends an interval that the one level removes and
// the other keeps, if a point of the curve is more frequent than it.
std::string shared_intervals_text(const std::vector<LevelMark>& levels, float most_frequent_point,
                                  TextForm form = TextForm::sentences);

// The case data hold the thresholds their damage computation stored; the
// run's tables the return periods, whose thresholds are the same rule's.
// `points`: the case's points read.
template <class Case>
std::string shared_intervals_text(const Case& c, const std::vector<int>& group, int points,
                                  TextForm form = TextForm::sentences) {
  float most_frequent_point = -std::numeric_limits<float>::infinity();
  for (int j = 1; j <= std::min(points, max_points); ++j) most_frequent_point = std::max(most_frequent_point, c.FREQ(j));
  std::vector<LevelMark> levels;
  for (int k : group) {
    if constexpr (requires { c.THRESH(k); }) {
      levels.push_back({c.YEARS(k), c.THRESH(k)});
    } else {
      levels.push_back({c.YEARS(k), c.YEARS(k) != 0 ? level_threshold(c.YEARS(k)) : 0.0f});
    }
  }
  return shared_intervals_text(levels, most_frequent_point, form);
}

}  // namespace floodeval::analysis
