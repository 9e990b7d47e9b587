// A summary table for spreadsheets: one row per case and protection
// level, CR LF line ends, a header line. A case without levels has one
// row with its level columns empty; alpha and redtv are empty when the
// run has no economic section or the case ended before they were stored.
// With the levels' costs, each row also has the level's annual cost, net
// benefit and benefit-cost ratio, and the case's best return period.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analysis/exports/export_text.h"
#include "analysis/exports/export_writer.h"

namespace floodeval::analysis {

// The table of one deck among many: each row starts with the deck's name
// and ends with the economic card's g, i and n (empty for a case without
// one), and the header line is left to whoever joins the tables
// (summary_header()).
struct CsvSummary {
  std::string deck;
};

// A field as the table writes text: always quoted, quotes doubled
// ("A, "B"" -> "\"A, \"\"B\"\"\"").
std::string csv_field(std::string_view text);

class CsvExport final : public ExportWriter {
 public:
  CsvExport();
  explicit CsvExport(CsvSummary summary);
  static std::string_view summary_header();
  ~CsvExport() override;
  void begin(const RunHeader& run) override;
  void write_case(const CaseView& c) override;
  void end(int status, std::string_view text) override;

 private:
  std::unique_ptr<CaseRoom> room_;
  bool summary_ = false;  // a table of one deck among many
  std::string deck_field_;  // the deck's name quoted, and its comma
  const LevelCosts* costs_ = nullptr;
};

}  // namespace floodeval::analysis
