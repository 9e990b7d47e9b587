// The exports of a run: each writer forms its file's text from the case
// data as the run driver stores them. A case is written when it ends; the
// run's ending writes the case it cut short, as far as it got, and closes
// the document, so that every file is complete whatever the ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/case_data.h"

namespace floodeval::analysis {

// How far a case got: what of it is stored. A case that ended normally
// has `complete` set and every item of its kind.
struct CaseProgress {
  int number = 0;  // 1 for the first case of the deck
  int points = 0;  // point cards read
  int levels = 0;  // level cards read
  bool damage = false;
  bool economic_card = false;
  bool crf = false;
  int years = 0;  // year rows computed
  bool ratio_sum = false;
  bool alpha = false;
  bool total_value = false;
  bool complete = false;
};

struct RunHeader {
  std::string version;
  std::optional<std::string> deck;  // none when the deck never opened
  std::optional<int> pvopt;         // none when the option card was not read
};

class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void begin(const RunHeader& run) = 0;
  virtual void write_case(const CaseData& c, const CaseProgress& progress) = 0;
  // `text` is the stop message or the error report, its lines joined by
  // line feeds.
  virtual void end(int status, std::string_view text) = 0;

  // The text formed and not yet handed on; the owner takes it away.
  std::string& text() { return out_; }

 protected:
  std::string out_;
};

}  // namespace floodeval::analysis
