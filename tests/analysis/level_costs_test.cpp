// The costs' table: what it reads and refuses (with the line), how it is
// matched to the deck's cases, and each level's worth from the stored
// singles.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/model/level_costs.h"
#include "analysis/model/run_tables.h"

namespace floodeval::analysis {
namespace {

constexpr const char* header = "case,years,first_cost,annual_om\n";

// The CSV header has its columns in another order, with capitals and blanks, so cells must be
// placed by column name: 0.5,2,100,+3 is annual_om 0.5, case 2, 100 years, first_cost 3.
TEST(LevelCosts, ReadsCsvAndJsonAlike) {
  const LevelCosts csv =
      LevelCosts::read(std::string("Annual_OM, case ,years,first_cost\r\n0.5,2,100,+3\r\n\r\n0,1,-5,1e1\r\n"), "c.csv");
  const LevelCosts json = LevelCosts::read(
      "[{\"case\": 2, \"years\": 100, \"first_cost\": 3, \"annual_om\": 0.5},\n"
      " {\"annual_om\": 0, \"first_cost\": 10, \"years\": -5, \"case\": 1}]",
      "costs.txt");
  for (const LevelCosts* costs : {&csv, &json}) {
    ASSERT_TRUE(costs->ok()) << costs->error();
    ASSERT_EQ(costs->size(), 2u);
    ASSERT_EQ(costs->of_case(1).size(), 1u);
    // Negative years are not refused on reading, unlike negative costs; whether a case has such a
    // level is settled when the table is matched to a deck.
    EXPECT_EQ(costs->of_case(1)[0].years, -5);
    EXPECT_EQ(costs->of_case(1)[0].first_cost, 10);
    EXPECT_EQ(costs->of_case(2)[0].annual_om, 0.5);
    EXPECT_TRUE(costs->of_case(3).empty());
  }
  EXPECT_EQ(csv.of_case(1)[0].line, 4);
  EXPECT_EQ(json.of_case(1)[0].line, 2);
}

TEST(LevelCosts, RefusesEachMistakeAtItsLine) {
  struct Case {
    std::string name, text, error;
  };
  const Case cases[] = {
      {"c.csv", "", "1: the costs table is empty: it needs the header case,years,first_cost,annual_om"},
      {"c.csv", "case,years,first_cost\n", "1: the header has no column annual_om; it is case,years,first_cost,annual_om"},
      {"c.csv", "case,years,first_cost,annual_om,note\n", "1: unknown column \"note\"; the header is case,years,first_cost,annual_om"},
      {"c.csv", "case,case,years,first_cost,annual_om\n", "1: the column \"case\" is given twice"},
      {"c.csv", std::string(header) + "1,10,1,\n", "2: annual_om is missing"},
      {"c.csv", std::string(header) + "1,10,1,1,9\n", "2: this row has 5 cells, the header 4"},
      {"c.csv", std::string(header) + "1,10.5,1,1\n", "2: years \"10.5\" is not a whole number"},
      {"c.csv", std::string(header) + "0,10,1,1\n", "2: case 0 is not a case of any deck: cases are counted from 1"},
      {"c.csv", std::string(header) + "1,10,\"1,5\",1\n",
       "2: first_cost \"1,5\" is not a number (decimals are written with a point: 0.5, not 0,5)"},
      {"c.csv", std::string(header) + "1,10,inf,1\n", "2: first_cost \"inf\" is not a number"},
      {"c.csv", std::string(header) + "1,10,1,nan\n", "2: annual_om \"nan\" is not a number"},
      {"c.csv", std::string(header) + "1,10,1e999,1\n", "2: first_cost \"1e999\" is not a number"},
      {"c.csv", std::string(header) + "1,10,-0.5,1\n", "2: first_cost -0.5 is negative: a cost is 0 or more"},
      {"c.csv", std::string(header) + "1,10,1,1\n2,10,1,1\n1,10,2,2\n", "4: a second row for case 1 and 10 years (line 2 gives it)"},
      {"c.json", "", "1: the costs table is empty: it needs a list of rows, [{\"case\": ..., \"years\": ..., ...}]"},
      {"c.json", "{\"case\": 1}", "1: the costs are a list of objects, [{\"case\": 1, \"years\": 100, \"first_cost\": ..., \"annual_om\": ...}]"},
      {"c.json", "[{\"case\": 1, \"years\": 10, \"first_cost\": 1}]", "1: [0]: the row has no \"annual_om\""},
      {"c.json", "[{\"case\": 1, \"years\": 10,\n \"first_cost\": 1, \"annual_om\": 1, \"cost\": 2}]",
       "2: [0].cost: unknown member \"cost\"; a row has case,years,first_cost,annual_om"},
      {"c.json", "[{\"case\": 1, \"years\": 10, \"first_cost\": null, \"annual_om\": 1}]",
       "1: [0].first_cost: is null; a number is needed here"},
      {"c.json", "[{\"case\": 1, \"years\": 10, \"first_cost\": \"2\", \"annual_om\": 1}]",
       "1: [0].first_cost: \"2\" is a string; a number is written without quotes"},
      {"c.json", "[\n{\"case\": 1, \"years\": 10,\n \"first_cost\": 2, \"annual_om\": -1}]",
       "2: annual_om -1 is negative: a cost is 0 or more"},
      {"c.json", "[{\"case\": 1, \"years\": 10, \"first_cost\": 2, \"annual_om\": 1}] x", "1: text after the end of the JSON document"},
  };
  for (const Case& c : cases) {
    const LevelCosts costs = LevelCosts::read(c.text, c.name);
    EXPECT_EQ(costs.error(), c.error) << c.text;
    EXPECT_EQ(costs.size(), 0u) << c.text;
  }
}

TEST(LevelCosts, MatchesTheDecksCasesAndTellsTheEarliestMistake) {
  const LevelCosts read = LevelCosts::read(std::string(header) +
                                               "1,10,1,1\n"    // 2: good
                                               "3,7,1,1\n"     // 3: case 3 has no such level
                                               "2,100,1,1\n"   // 4: case 2 has no economic card
                                               "9,10,1,1\n",   // 5: no case 9
                                           "c.csv");
  ASSERT_TRUE(read.ok()) << read.error();
  struct Case {
    std::vector<CaseRead> deck;
    std::string error;
  };
  const Case cases[] = {
      {{{1, {10}, true, true}, {2, {100}, true, false}, {3, {10, 100}, true, true}},
       "3: case 3 has no level of 7 years (its levels: 10, 100)"},
      {{{1, {10}, true, true}, {2, {100}, true, false}, {3, {7}, true, true}}, "4: case 2 has no economic card in the deck"},
      {{{1, {10}, true, true}, {2, {100}, true, true}, {3, {7}, true, true}}, "5: case 9 is not in the deck (it has 3 cases)"},
      {{{1, {10}, false, false}, {2, {100}, false, false}, {3, {7}, false, false}},
       "2: case 1 has no economic section (PVOPT is 0 on the deck's option card), so no capital recovery factor to "
       "spread its first cost over"},
      {{}, "2: case 1 is not in the deck (it has 0 cases)"},
  };
  for (const Case& c : cases) {
    // Matching stores its error in the table, so each deck starts from a fresh copy.
    LevelCosts costs = read;
    for (const CaseRead& r : c.deck) costs.match(r);
    // Rows whose case never came can be told only after the last match, when the number of cases
    // is known.
    costs.match_end(static_cast<int>(c.deck.size()));
    EXPECT_EQ(costs.error(), c.error);
  }
}

TEST(LevelCosts, MatchesADeckAsTheCheckReadsIt) {
  const std::string deck =
      "    1\r\nFIRST\r\n    2    2\r\n      10.0       1.0\r\n       1.0       5.0\r\n   10\r\n  100\r\n"
      "      0.03      0.08    5\r\nSECOND\r\n    0    1\r\n   50\r\n      0.03      0.08    5\r\nEND\r\n";
  // A row for case 2 at 10 years must fail although case 1 has such a level. An empty error means
  // that every row was matched.
  for (const auto& [rows, error] : {std::pair{"1,100,1,1\n2,50,1,1\n", ""},
                                    std::pair{"1,100,1,1\n2,10,1,1\n", "3: case 2 has no level of 10 years (its levels: 50)"}}) {
    LevelCosts costs = LevelCosts::read(std::string(header) + rows, "c.csv");
    costs.match_deck(deck);
    EXPECT_EQ(costs.error(), error);
  }
}

// A case of two levels with simple singles: CRF 0.25, REDTV 1.5 and 0.5.
struct Priced {
  CaseData c;
  RunTables tables;
  LevelCosts costs;
  // Must stay the last member: its initializer calls make, which writes to c, tables and costs,
  // and members are constructed in the order they are declared.
  CaseView view;
  explicit Priced(const char* rows) : view(make(rows)) {}

  CaseView make(const char* rows) {
    c.NLEV = 2;
    c.YEARS(1) = 10;
    c.YEARS(2) = 100;
    // 0.25, 1.5 and 0.5 are exact in binary, so the results can be compared with EXPECT_EQ.
    c.CRF = 0.25f;
    c.REDTV(1) = 1.5f;
    c.REDTV(2) = 0.5f;
    CaseProgress p;
    p.number = 1;
    p.levels = 2;
    p.damage = p.economic_card = p.crf = p.ratio_sum = p.alpha = p.total_value = p.complete = true;
    costs = LevelCosts::read(std::string(header) + rows, "c.csv");
    return tables.add_case(c, p);
  }
};

// annual_cost is first_cost × CRF + annual_om, net_benefit is REDTV less that cost, and bcr is
// REDTV divided by it. best holds the level's years, not its index.
TEST(CaseWorth, FollowsTheFormulasAndNamesTheBestLevel) {
  // 2 × 0.25 + 0.5 = 1: net 0.5, ratio 1.5; 4 × 0.25 + 0 = 1: net -0.5.
  Priced a("1,10,2,0.5\n1,100,4,0\n");
  const CaseWorth w = case_worth(a.view, a.costs);
  EXPECT_TRUE(w.levels[0].costed);
  EXPECT_EQ(w.levels[0].annual_cost, 1.0);
  EXPECT_EQ(w.levels[0].net_benefit, 0.5);
  EXPECT_EQ(w.levels[0].bcr, 1.5);
  EXPECT_EQ(w.levels[1].net_benefit, -0.5);
  EXPECT_EQ(w.levels[1].bcr, 0.5);
  EXPECT_EQ(w.best, 10);

  // No net benefit above 0: no best. A level without a row is not costed.
  Priced b("1,10,8,0\n");
  const CaseWorth none = case_worth(b.view, b.costs);
  // 8 × 0.25 + 0 = 2, so the only costed level nets 1.5 - 2 = -0.5.
  EXPECT_FALSE(none.best);
  EXPECT_FALSE(none.levels[1].costed);
  EXPECT_TRUE(std::isnan(none.levels[1].annual_cost));

  // Equal net benefits: the first level; a cost of nothing has no ratio.
  Priced c("1,10,0,1\n1,100,0,0\n");
  const CaseWorth tie = case_worth(c.view, c.costs);
  EXPECT_EQ(tie.levels[0].net_benefit, 0.5);
  EXPECT_EQ(tie.levels[1].net_benefit, 0.5);
  EXPECT_TRUE(std::isnan(tie.levels[1].bcr));
  EXPECT_EQ(tie.best, 10);
}

TEST(CaseWorth, KeepsSixteenDigits) {
  // The sum is 0.30000000000000004, which differs from 0.3 in the 17th digit; rounded to 16 digits
  // it is 0.3 again.
  EXPECT_EQ(to_16_digits(0.1 + 0.2), 0.3);
  EXPECT_EQ(to_16_digits(1.234567890123456), 1.234567890123456);
  EXPECT_EQ(to_16_digits(-2.5e-300), -2.5e-300);
  EXPECT_TRUE(std::isnan(to_16_digits(HUGE_VAL)));
}

}  // namespace
}  // namespace floodeval::analysis
