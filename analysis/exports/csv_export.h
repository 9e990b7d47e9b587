// A summary table for spreadsheets: one row per case and protection
// level, CR LF line ends, a header line. A case without levels has one
// row with its level columns empty; alpha and redtv are empty when the
// run has no economic section or the case ended before they were stored.
#pragma once

#include <memory>

#include "analysis/exports/export_text.h"
#include "analysis/exports/export_writer.h"

namespace floodeval::analysis {

class CsvExport final : public ExportWriter {
 public:
  CsvExport();
  ~CsvExport() override;
  void begin(const RunHeader& run) override;
  void write_case(const CaseData& c, const CaseProgress& progress) override;
  void end(int status, std::string_view text) override;

 private:
  std::unique_ptr<CaseRoom> room_;
};

}  // namespace floodeval::analysis
