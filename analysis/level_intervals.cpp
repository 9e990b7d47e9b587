/*
 * Tells whether a level's stored threshold removes the whole damage curve, and words the message
 * about levels that leave the same intervals. The message takes return periods, turns each into a
 * name and a percentage, and ends with the range in which a further point would separate them.
 */
#include "analysis/level_intervals.h"

#include <algorithm>
#include <cstdio>

#include "analysis/damage.h"

namespace floodeval::analysis {

bool removes_every_interval(const CaseData& c, int k) {
  // The cap keeps FREQ(j) inside its array when NPT exceeds the tables.
  const int points = std::min(c.NPT, max_points);
  for (int j = 2; j <= points; ++j) {
    if (!removes_interval(c.THRESH(k), c.FREQ(j))) return false;
  }
  return true;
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

std::string shared_intervals_text(const std::vector<std::int32_t>& years, TextForm form) {
  std::string names;
  std::string thresholds;
  // Both start from the first element, so the list must not be empty. The shortest return period
  // is the highest frequency: 100 and 200 years give "between 1% and 0.5%".
  std::int32_t most_frequent = years.front();
  std::int32_t rarest = years.front();
  for (std::size_t i = 0; i < years.size(); ++i) {
    if (i > 0) {
      const bool last = i + 1 == years.size();
      names += last ? " and " : ", ";
      thresholds += last ? " and " : ", ";
    }
    names += level_name(years[i]);
    thresholds += level_frequency_text(years[i]);
    most_frequent = std::min(most_frequent, years[i]);
    rarest = std::max(rarest, years[i]);
  }
  const bool sentences = form == TextForm::sentences;
  return (sentences ? "The " : "the ") + names + " levels (at " + thresholds +
         " per year) leave the same intervals: each interval is removed whole, and their thresholds lie in "
         "the same interval of the curve, so their results are the same" +
         (sentences ? ". Add" : "; add") + " a point between " + level_frequency_text(most_frequent) +
         " and " + level_frequency_text(rarest) + " to tell them apart" + (sentences ? "." : "");
}

}  // namespace floodeval::analysis
