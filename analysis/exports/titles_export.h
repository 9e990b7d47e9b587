// The titles of the cases as their cards hold them: the bytes of each
// title, trailing blanks removed, one a line, in the order of the cases
// (the case cut short included). For callers that need the bytes the JSON
// export turns into text.
#pragma once

#include "analysis/exports/export_text.h"
#include "analysis/exports/export_writer.h"

namespace floodeval::analysis {

class TitlesExport final : public ExportWriter {
 public:
  void begin(const RunHeader&) override {}
  void write_case(const CaseView& c) override {
    out_ += c.title();
    out_ += '\n';
  }
  void end(int, std::string_view) override {}
};

}  // namespace floodeval::analysis
