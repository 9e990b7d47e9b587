#include "analysis/level_intervals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/damage.h"

namespace floodeval::analysis {

bool interval_remains(const CaseData& c, int k, int j) {
  const float before = c.BEFORE(j);
  const float resid = c.RESID_run(j)[k - 1];
  return before != 0 && std::memcmp(&resid, &before, sizeof resid) == 0;
}

bool removes_every_interval(const CaseData& c, int k) {
  const int points = std::min(c.NPT, max_points);
  for (int j = 2; j <= points; ++j) {
    if (!removes_interval(c.THRESH(k), c.FREQ(j))) return false;
  }
  return true;
}

std::vector<std::vector<int>> levels_sharing_intervals(const CaseData& c, int levels, int points) {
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

std::string level_frequency_text(std::int32_t years) {
  if (years <= 0) return "no frequency";
  char text[32];
  std::snprintf(text, sizeof text, "%.4g%%", 100.0 / years);
  return text;
}

namespace {

std::string level_name(std::int32_t years) { return std::to_string(years) + "-year"; }

}  // namespace

std::string shared_intervals_text(const CaseData& c, const std::vector<int>& group, TextForm form) {
  std::string names;
  std::string thresholds;
  int most_frequent = group.front();
  int rarest = group.front();
  for (std::size_t i = 0; i < group.size(); ++i) {
    const int k = group[i];
    if (i > 0) {
      const bool last = i + 1 == group.size();
      names += last ? " and " : ", ";
      thresholds += last ? " and " : ", ";
    }
    names += level_name(c.YEARS(k));
    thresholds += level_frequency_text(c.YEARS(k));
    if (c.YEARS(k) < c.YEARS(most_frequent)) most_frequent = k;
    if (c.YEARS(k) > c.YEARS(rarest)) rarest = k;
  }
  const bool sentences = form == TextForm::sentences;
  return (sentences ? "The " : "the ") + names + " levels (at " + thresholds +
         " per year) leave the same intervals: each interval is removed whole, and their thresholds lie in "
         "the same interval of the curve, so their results are the same" +
         (sentences ? ". Add" : "; add") + " a point between " + level_frequency_text(c.YEARS(most_frequent)) +
         " and " + level_frequency_text(c.YEARS(rarest)) + " to tell them apart" + (sentences ? "." : "");
}

}  // namespace floodeval::analysis
