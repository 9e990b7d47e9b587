// What the check says a level does, against what a run of the same deck
// stores: decks whose points lie just around the levels' frequencies, for
// return periods that do not divide 100, each claim of the check (a level
// removes nothing, removes every interval, two levels leave the same
// intervals) held against the RESID, BEFORE, SUMBEFORE and REDPV of the
// run's JSON export.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/model/damage.h"
#include "analysis/check/deck_check.h"
#include "analysis/model/run.h"
#include "tests/support/json_document.h"

namespace floodeval::analysis {
namespace {

using testing_json::Json;
using testing_json::Parser;

std::uint32_t bits(const Json& v) { return std::bit_cast<std::uint32_t>(v.real()); }

struct Curve {
  std::vector<double> freq;
  std::vector<double> dmg;
};

struct GeneratedDeck {
  std::string text;
  // The line of each level card, case by case.
  std::vector<std::vector<int>> level_lines;
  // Each case's curve and levels.
  std::vector<std::pair<Curve, std::vector<int>>> cases;
};

void add_case(GeneratedDeck& deck, int& line, const Curve& curve, const std::vector<int>& years) {
  char card[64];
  deck.cases.emplace_back(curve, years);
  deck.text += "CASE " + std::to_string(deck.level_lines.size() + 1) + "\n";
  std::snprintf(card, sizeof card, "%5zu%5zu\n", curve.freq.size(), years.size());
  deck.text += card;
  line += 2;
  for (std::size_t j = 0; j < curve.freq.size(); ++j) {
    std::snprintf(card, sizeof card, "%10.6f%10.1f\n", curve.freq[j], curve.dmg[j]);
    deck.text += card;
    ++line;
  }
  std::vector<int>& lines = deck.level_lines.emplace_back();
  for (int y : years) {
    std::snprintf(card, sizeof card, "%5d\n", y);
    deck.text += card;
    lines.push_back(++line);
  }
}

// Cases whose most frequent or rarest point lies just above, at or just
// below a level's threshold (its frequency cut to two decimals) or its
// frequency 100/years, and the case that the check once said removed
// nothing (points 33.333, 33.331 and 1 under a 3-year level).
GeneratedDeck generated_deck() {
  GeneratedDeck deck;
  deck.text = "    0\n";
  int line = 1;
  add_case(deck, line, {{33.333, 33.331, 1.0}, {0, 50000, 10}}, {3});
  for (int years : {3, 6, 7, 9, 11, 12, 13, 15, 17, 30, 70, 300, 700, 3000}) {
    const double threshold = level_threshold(years);
    const double frequency = 100.0 / years;
    std::vector<double> near{(threshold + frequency) / 2};
    for (double offset : {-1e-3, -1e-4, -1e-5, 0.0, 1e-5, 1e-4, 1e-3}) {
      near.push_back(threshold + offset);
      near.push_back(frequency + offset);
    }
    for (double f : near) {
      const Curve curves[] = {
          {{f, f / 2, f / 10}, {0, 50000, 10}},          // the most frequent point near
          {{f + 0.003, f, f / 10}, {0, 50000, 10}},      // the second point near
          {{std::min(99.0, f * 10), f * 3, f}, {0, 10, 50}},  // the rarest point near
      };
      for (const Curve& curve : curves) {
        for (const std::vector<int>& levels : {std::vector<int>{years, years + 1}, std::vector<int>{years, 2 * years}}) {
          add_case(deck, line, curve, levels);
        }
      }
    }
  }
  // Negative return periods: every interval removed, and one left where a
  // point lies below the negative threshold.
  add_case(deck, line, {{50, 10, 1}, {0, 10, 50}}, {-1, -3});
  add_case(deck, line, {{50, 10, -150}, {0, 10, 50}}, {-1, -300});
  deck.text += "END\n";
  return deck;
}

struct StringSink final : ExportSink {
  std::string text;
  void put(std::string_view t) override { text += t; }
};

// The cases of a run's JSON export, of a deck that runs to its end.
std::vector<Json> run_cases(const std::string& deck) {
  StringSink json;
  RunRequest request;
  request.deck_bytes = deck;
  request.report_in_memory = true;
  request.exports.push_back({ExportKind::json, &json});
  const RunResult result = run_deck(request);
  EXPECT_EQ(result.status, 0) << result.standard_error;
  Parser parser(json.text);
  const Json doc = parser.document();
  EXPECT_TRUE(parser.ok());
  return doc["cases"].items;
}

TEST(DeckCheckClaims, WhatTheCheckSaysALevelDoesARunDoes) {
  const GeneratedDeck deck = generated_deck();
  const std::vector<Json> cases = run_cases(deck.text);
  ASSERT_EQ(cases.size(), deck.level_lines.size());

  // Interval j (from 1) of level k (from 0) keeps its damage whole.
  const auto remains = [](const Json& c, std::size_t k, std::size_t j) {
    const Json& p = c["points"].items[j];
    return bits(p["before"]) != 0 && bits(p["resid"].items[k]) == bits(p["before"]);
  };
  std::map<int, std::pair<std::size_t, std::size_t>> level_at;
  for (std::size_t n = 0; n < deck.level_lines.size(); ++n) {
    for (std::size_t k = 0; k < deck.level_lines[n].size(); ++k) level_at[deck.level_lines[n][k]] = {n, k};
  }
  int nothing = 0, every = 0, shared = 0;
  for (const Finding& f : check_deck(deck.text)) {
    // The case and level whose card the finding is at.
    const auto at = level_at.find(f.line);
    if (at == level_at.end()) continue;
    const auto [n, k] = at->second;
    const Json& c = cases[n];
    const std::vector<Json>& points = c["points"].items;
    const std::string claim = "line " + std::to_string(f.line) + ": " + f.message;
    if (f.message.find("removes nothing") != std::string::npos) {
      ++nothing;
      for (std::size_t j = 1; j < points.size(); ++j) {
        EXPECT_EQ(bits(points[j]["resid"].items[k]), bits(points[j]["before"])) << claim << "\ninterval " << j + 1;
      }
    } else if (f.message.find("removes every interval") != std::string::npos) {
      ++every;
      for (std::size_t j = 1; j < points.size(); ++j) {
        EXPECT_EQ(points[j]["resid"].items[k].real(), 0.0f) << claim << "\ninterval " << j + 1;
      }
      EXPECT_EQ(bits(c["redpv"].items[k]), bits(c["sumbefore"])) << claim;
    } else if (f.message.find("leave the same intervals") != std::string::npos) {
      ++shared;
      ASSERT_EQ(k, 1u) << claim;
      for (std::size_t j = 1; j < points.size(); ++j) {
        EXPECT_EQ(remains(c, 0, j), remains(c, 1, j)) << claim << "\ninterval " << j + 1;
      }
      EXPECT_EQ(bits(c["redpv"].items[0]), bits(c["redpv"].items[1])) << claim;
    }
  }
  // Every kind of claim was made, and held against the run.
  EXPECT_GT(nothing, 20);
  EXPECT_GT(every, 20);
  EXPECT_GT(shared, 20);
}

// The frequencies of "add a point between A% and B%" in a finding, if it
// has one.
bool advised_range(const std::string& message, double& upper, double& lower) {
  const std::size_t at = message.find("add a point between ");
  return at != std::string::npos &&
         std::sscanf(message.c_str() + at, "add a point between %lf%% and %lf%%", &upper, &lower) == 2;
}

// A point inside the range the check advises for two levels that leave
// the same intervals, added to the curve in its place, tells the levels
// apart in a run: an interval that one keeps and the other removes.
TEST(DeckCheckClaims, APointInTheAdvisedRangeTellsTheLevelsApart) {
  const GeneratedDeck deck = generated_deck();
  std::map<int, std::size_t> case_at;
  for (std::size_t n = 0; n < deck.level_lines.size(); ++n) case_at[deck.level_lines[n].back()] = n;
  GeneratedDeck added;
  added.text = "    0\n";
  int line = 1;
  std::vector<std::string> claims;
  for (const Finding& f : check_deck(deck.text)) {
    double upper = 0, lower = 0;
    const auto at = case_at.find(f.line);
    if (at == case_at.end() || !advised_range(f.message, upper, lower)) continue;
    const auto& [curve, years] = deck.cases[at->second];
    for (double freq : {upper - 1e-5, (upper + lower) / 2, lower + 1e-5}) {
      Curve more = curve;
      std::size_t j = 0;
      while (j < more.freq.size() && more.freq[j] > freq) ++j;
      // A point of the curve is not added again.
      char card[16], other[16];
      std::snprintf(card, sizeof card, "%10.6f", freq);
      if (j > 0 && (std::snprintf(other, sizeof other, "%10.6f", more.freq[j - 1]), std::string(card) == other)) continue;
      more.freq.insert(more.freq.begin() + static_cast<std::ptrdiff_t>(j), freq);
      more.dmg.insert(more.dmg.begin() + static_cast<std::ptrdiff_t>(j), 100.0);
      // Where the advice asks for a second point, one more frequent.
      if (j == 0 && f.message.find("one more frequent") != std::string::npos) {
        more.freq.insert(more.freq.begin(), std::min(99.0, freq * 2));
        more.dmg.insert(more.dmg.begin(), 100.0);
      }
      add_case(added, line, more, years);
      claims.push_back("line " + std::to_string(f.line) + ": " + f.message + "\npoint added: " + card);
    }
  }
  added.text += "END\n";
  ASSERT_GT(claims.size(), 20u);
  const std::vector<Json> cases = run_cases(added.text);
  ASSERT_EQ(cases.size(), claims.size());
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const std::vector<Json>& points = cases[n]["points"].items;
    bool apart = false;
    for (std::size_t j = 1; j < points.size(); ++j) {
      const Json& p = points[j];
      const bool first = bits(p["before"]) != 0 && bits(p["resid"].items[0]) == bits(p["before"]);
      const bool last = bits(p["before"]) != 0 && bits(p["resid"].items.back()) == bits(p["before"]);
      apart = apart || first != last;
    }
    EXPECT_TRUE(apart) << claims[n];
  }
}

// The deck of the fault: the 3-year level's threshold, 33.33, lies below
// the second point, so the run removes that interval (REDUCTION .4995),
// and the check must not say that the level removes nothing.
TEST(DeckCheckClaims, ALevelWhoseThresholdLiesBelowAPointRemovesIt) {
  const std::string deck = "    0\nCASE\n    3    1\n    33.333       0.0\n    33.331   50000.0\n"
                           "       1.0      10.0\n    3\nEND\n";
  RunRequest request;
  request.deck_bytes = deck;
  request.report_in_memory = true;
  const RunResult result = run_deck(request);
  ASSERT_EQ(result.status, 0) << result.standard_error;
  EXPECT_NE(result.report.find("   .4995"), std::string::npos) << result.report;
  for (const Finding& f : check_deck(deck)) {
    EXPECT_EQ(f.message.find("removes nothing"), std::string::npos) << finding_line("deck.dat", f);
  }
}

}  // namespace
}  // namespace floodeval::analysis
