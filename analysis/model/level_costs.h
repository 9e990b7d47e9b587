// What each protection level costs, and what it is then worth. The costs
// are not part of the deck: they are a table beside it, in the deck's
// units of 10**6, one row for each level priced, matched to the deck's
// levels by the case's number and the level's return period. From them
// and the run's stored singles each level gets, in double:
//
//   annual_cost = first_cost × CRF + annual_om
//   net_benefit = REDTV − annual_cost
//   bcr         = REDTV / annual_cost
//
// and each case the return period of its level of greatest net benefit,
// when that benefit is positive.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/model/case_data.h"
#include "analysis/check/deck_check.h"
#include "analysis/model/report_layouts.h"

namespace floodeval::analysis {

class CaseView;

struct CostRow {
  std::int32_t case_number = 0;  // from 1, as the deck's cases are counted
  std::int32_t years = 0;        // the level's return period
  double first_cost = 0;         // building it, once
  double annual_om = 0;          // operating and maintaining it, each year
  int line = 0;                  // the row's line in the table
};

class LevelCosts {
 public:
  // CSV with the header case,years,first_cost,annual_om (in any order),
  // or JSON: a list of objects with those four members. JSON when the
  // name ends in ".json" (in any letter case) or the first character that
  // is not white space is '['. A table that cannot be read holds no row
  // and its error().
  static LevelCosts read(std::string_view text, std::string_view name);

  // "LINE: message" for the first mistake by line; empty while none.
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

  // Matches the rows to the deck's cases, read as the deck check reads
  // them (the run reads the same cards the same way), before the run: a
  // row that names a case or a level the deck lacks, or a case without
  // the economic section, is a mistake at its line. A deck that cannot be
  // read to its end is matched as far as it was read.
  void match_deck(recordio::DeckReader& deck);
  void match_deck(std::string_view deck);

  // The same, a case at a time in the deck's order, then the count of them.
  void match(const CaseRead& c);
  void match_end(int cases);

  // The rows of a case, by return period.
  std::span<const CostRow> of_case(std::int32_t number) const;
  std::size_t size() const { return rows_.size(); }

 private:
  void fail(int line, const std::string& message);

  std::vector<CostRow> rows_;  // by case, then return period
  std::size_t matched_ = 0;    // rows of the cases matched so far
  std::string error_;
  int error_line_ = 0;
};

// A value of the costs' arithmetic as every export carries it: the double
// nearest its first 16 significant digits, which a 16-digit writer (the
// workbook's library) gives back exactly, like the shortest text of the
// JSON. NaN for a value that is not finite.
double to_16_digits(double v);

// The benefit-cost ratio is shown to two decimals; the costs with the
// decimals of the report's REDTV, whose units they share.
inline constexpr int bcr_decimals = 2;
inline constexpr int cost_decimals = layouts::columns::total_value.decimals;

inline constexpr double no_worth = std::numeric_limits<double>::quiet_NaN();

struct LevelWorth {
  bool costed = false;            // a row of the table prices the level
  double annual_cost = no_worth;  // each 16 digits (to_16_digits)
  double net_benefit = no_worth;
  double bcr = no_worth;          // NaN when the annual cost is 0
};

struct CaseWorth {
  std::array<LevelWorth, max_levels> levels{};  // levels 1 to levels()
  // The return period of the first level of the greatest net benefit,
  // when that is above 0.
  std::optional<std::int32_t> best;
};

// From the case's stored CRF and REDTV (progress().total_value) and its
// rows of `costs`; a level no row prices is not costed.
CaseWorth case_worth(const CaseView& c, const LevelCosts& costs);

}  // namespace floodeval::analysis
