// The exports of a run: each writer forms its file's text from the run's
// tables, a case's rows as the run driver stored them. A case is written
// when it ends; the run's ending writes the case it cut short, as far as
// it got, and closes the document, so that every file is complete
// whatever the ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/model/level_costs.h"
#include "analysis/model/run_tables.h"

namespace floodeval::analysis {

struct RunHeader {
  std::string version;
  std::optional<std::string> deck;  // none when the deck never opened
  std::optional<int> pvopt;         // none when the option card was not read
  // What the levels cost (--costs), matched to the deck; null without.
  const LevelCosts* costs = nullptr;
};

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void begin(const RunHeader& run) = 0;
  virtual void write_case(const CaseView& c) = 0;
  // `text` is the stop message or the error report, its lines joined by
  // line feeds.
  virtual void end(int status, std::string_view text) = 0;

  // The text formed and not yet handed on; the owner takes it away.
  std::string& text() { return out_; }

 protected:
  std::string out_;
};

}  // namespace floodeval::analysis
