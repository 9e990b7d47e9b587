// One self-contained page for the run: a summary across cases, then for
// each case its title, a chart of the damage-frequency curve with the
// protection levels and the damage each leaves, and the report's numbers
// as tables, the rates also as they were read. No script, no outside
// resource; the markup is well-formed XML as well as HTML5.
#pragma once

#include <string>

#include "analysis/exports/export_writer.h"

namespace floodeval::analysis {

class HtmlExport final : public ExportWriter {
 public:
  void begin(const RunHeader& run) override;
  void write_case(const CaseView& c) override;
  void end(int status, std::string_view text) override;

 private:
  bool economics_on_ = false;
  const LevelCosts* costs_ = nullptr;
  std::string summary_;  // the summary's rows, one a case
};

}  // namespace floodeval::analysis
