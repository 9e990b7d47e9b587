// Levels that leave the same intervals of a curve, and what a reader is
// told about them.
#include "analysis/model/level_intervals.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "analysis/model/damage.h"
#include "analysis/exports/html_export.h"

namespace floodeval::analysis {
namespace {

CaseData computed(const std::vector<float>& freq, const std::vector<std::int32_t>& years) {
  CaseData c;
  c.NPT = static_cast<std::int32_t>(freq.size());
  c.NLEV = static_cast<std::int32_t>(years.size());
  for (int j = 1; j <= c.NPT; ++j) {
    c.FREQ(j) = freq[static_cast<std::size_t>(j - 1)];
    c.DMG(j) = static_cast<float>(j * 10);
  }
  for (int k = 1; k <= c.NLEV; ++k) {
    c.YEARS(k) = years[static_cast<std::size_t>(k - 1)];
    c.RESID(k, 1) = 0;
    c.SUMRESID(k) = 0;
  }
  compute_damage(c);
  return c;
}

TEST(LevelsSharingIntervals, GroupsByTheIntervalsLeft) {
  struct Case {
    std::vector<float> freq;
    std::vector<std::int32_t> years;
    std::vector<std::vector<int>> groups;
  };
  const Case cases[] = {
      // 1% and 0.5% both lie between the points at 2% and 0.1%.
      {{10, 2, 0.1f}, {100, 200}, {{1, 2}}},
      // A point at 0.7% between them tells them apart.
      {{10, 2, 0.7f, 0.1f}, {100, 200}, {}},
      // Three levels, two of them in one interval, the third alone.
      {{50, 20, 10, 4, 2, 1, 0.5f, 0.19f, 0.1f}, {10, 300, 400}, {{2, 3}}},
      // The same return period twice is no news.
      {{10, 2, 0.1f}, {100, 100}, {}},
      // Levels beyond the curve's rare end leave every interval.
      {{10, 5, 2}, {1000, 2000, 5000}, {{1, 2, 3}}},
  };
  for (const Case& c : cases) {
    const CaseData data = computed(c.freq, c.years);
    EXPECT_EQ(levels_sharing_intervals(data, data.NLEV, data.NPT), c.groups) << c.years.front() << " " << c.freq.size();
  }
}

// Counts as a count card may hold them: a negative one is none, and one
// beyond the tables is held to them.
TEST(LevelsSharingIntervals, CountsOutsideTheTables) {
  const CaseData data = computed({10, 2, 0.1f}, {100, 200});
  for (int levels : {-1, -2, -500, -9999, std::numeric_limits<int>::min()}) {
    EXPECT_TRUE(levels_sharing_intervals(data, levels, data.NPT).empty()) << levels;
  }
  EXPECT_EQ(levels_sharing_intervals(data, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
            levels_sharing_intervals(data, max_levels, max_points));
}

TEST(LevelsSharingIntervals, TheNoteNamesTheLevelsAndWhereAPointWouldHelp) {
  const CaseData c = computed({10, 2, 0.1f}, {100, 200});
  EXPECT_EQ(shared_intervals_text(c, {1, 2}, c.NPT),
            "The 100-year and 200-year levels (at 1% and 0.5% per year) leave the same intervals: each interval "
            "is removed whole, and their thresholds lie in the same interval of the curve, so their results are "
            "the same. Add a point between 1% and 0.5% to tell them apart.");
  EXPECT_EQ(shared_intervals_text(c, {1, 2}, c.NPT, TextForm::clause),
            "the 100-year and 200-year levels (at 1% and 0.5% per year) leave the same intervals: each interval "
            "is removed whole, and their thresholds lie in the same interval of the curve, so their results are "
            "the same; add a point between 1% and 0.5% to tell them apart");
  EXPECT_EQ(level_frequency_text(3), "33.33%");
}

// The page: the summary across cases, the note for the shared levels, the
// rates as read beside the report's digits.
TEST(HtmlExport, SummaryNoteAndRatesAsRead) {
  CaseData c = computed({10, 2, 0.1f}, {100, 200});
  c.G = 0.035f;
  c.I = 0.0825f;
  c.N = 3;
  RunHeader header;
  header.version = "x";
  header.pvopt = 1;
  HtmlExport page;
  page.begin(header);
  CaseProgress progress;
  progress.number = 1;
  progress.points = 3;
  progress.levels = 2;
  progress.damage = true;
  progress.economic_card = true;
  progress.complete = true;
  page.write_case(RunTables().add_case(c, progress));
  page.end(0, "Stop - Program terminated.");
  const std::string& html = page.text();
  EXPECT_NE(html.find("<p class=\"note shared\">The 100-year and 200-year levels"), std::string::npos);
  EXPECT_NE(html.find("<td>.04</td><td class=\"read\">0.035</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>.08</td><td class=\"read\">0.0825</td>"), std::string::npos);
  const std::size_t summary = html.find("<section class=\"summary\">");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_NE(html.find("<span class=\"level\">100-year</span>", summary), std::string::npos);
}

}  // namespace
}  // namespace floodeval::analysis
