/*
 * Tests whether a level removes a whole damage curve, and words the note on levels that leave the
 * same intervals. The note lists the levels in the order given, then uses their highest and lowest
 * thresholds and the curve's most frequent point to choose its advice.
 */
#include "analysis/model/level_intervals.h"

#include <algorithm>
#include <cstdio>

#include "analysis/model/damage.h"
#include "analysis/decks/shortest_real.h"

namespace floodeval::analysis {

bool removes_every_interval(const CaseData& c, int k) {
  // The count may exceed the tables, so it is capped. Interval j is judged by its end point j,
  // hence the start at 2; with fewer than two points the answer is true.
  const int points = std::min(c.NPT, max_points);
  for (int j = 2; j <= points; ++j) {
    if (!removes_interval(c.THRESH(k), c.FREQ(j))) return false;
  }
  return true;
}

std::string level_frequency_text(std::int32_t years) {
  // Keeps the division below away from 0.
  if (years <= 0) return "no frequency";
  char text[32];
  // Four significant digits, rounded: 7 years gives "14.29%", while its stored threshold, cut to
  // two decimals, reads "14.28%".
  std::snprintf(text, sizeof text, "%.4g%%", 100.0 / years);
  return text;
}

namespace {

std::string level_name(std::int32_t years) { return std::to_string(years) + "-year"; }

// A stored threshold, cut to two decimals, as a reader writes it: "14.28%".
std::string threshold_text(float threshold) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g%%", static_cast<double>(threshold));
  return text;
}

}  // namespace

// `levels` must not be empty, since its first entry starts both searches.
std::string shared_intervals_text(const std::vector<LevelMark>& levels, float most_frequent_point, TextForm form) {
  std::string names;
  std::string frequencies;
  // The levels' thresholds fall as their return periods rise.
  LevelMark most_frequent = levels.front();
  LevelMark rarest = levels.front();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) {
      const bool last = i + 1 == levels.size();
      names += last ? " and " : ", ";
      frequencies += last ? " and " : ", ";
    }
    names += level_name(levels[i].years);
    frequencies += level_frequency_text(levels[i].years);
    if (levels[i].threshold > most_frequent.threshold) most_frequent = levels[i];
    if (levels[i].threshold < rarest.threshold) rarest = levels[i];
  }
  const bool sentences = form == TextForm::sentences;
  std::string text = (sentences ? "The " : "the ") + names + " levels (at " + frequencies +
                     " per year) leave the same intervals: each interval is removed whole, and their thresholds "
                     "lie in the same interval of the curve, so their results are the same";
  if (most_frequent.threshold == rarest.threshold) {
    // Levels of one threshold remove the same intervals of any curve.
    text += (sentences ? ". Their" : "; their") + std::string(" thresholds are the same, ") +
            threshold_text(rarest.threshold) + ", so no point tells them apart";
  } else if (most_frequent_point > rarest.threshold) {
    // Below the curve's most frequent point, so that the point ends an
    // interval.
    std::string upper = threshold_text(most_frequent.threshold);
    // The new point must also lie below the curve's most frequent one. With thresholds 2 and 1 and
    // that point at 1.5, the range is 1.5% to 1%; with it at 5, it stays 2% to 1%.
    if (most_frequent_point < most_frequent.threshold) {
      upper.clear();
      append_shortest_real(upper, most_frequent_point);
      upper += '%';
    }
    text += (sentences ? ". Add" : "; add") + std::string(" a point between ") + upper + " and " +
            threshold_text(rarest.threshold) + " to tell them apart";
  } else {
    // Here the whole curve lies at or below the lowest threshold, so a point added between the
    // thresholds would be the first and end no interval; a second, more frequent one gives it an
    // interval to end.
    text += (sentences ? ". Add" : "; add") + std::string(" a point between ") +
            threshold_text(most_frequent.threshold) + " and " + threshold_text(rarest.threshold) +
            ", and one more frequent than it, to tell them apart";
  }
  return text + (sentences ? "." : "");
}

}  // namespace floodeval::analysis
