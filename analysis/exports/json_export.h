// The run as one JSON document: the run's header, every case with the
// items the report shows, and how the run ended.
#pragma once

#include <memory>

#include "analysis/exports/export_text.h"
#include "analysis/exports/export_writer.h"

namespace floodeval::analysis {

class JsonExport final : public ExportWriter {
 public:
  JsonExport();
  ~JsonExport() override;
  void begin(const RunHeader& run) override;
  void write_case(const CaseView& c) override;
  void end(int status, std::string_view text) override;

 private:
  bool first_case_ = true;
  bool economics_on_ = false;
  const LevelCosts* costs_ = nullptr;
  std::unique_ptr<CaseRoom> room_;
};

}  // namespace floodeval::analysis
