// Studies: the tables a deck is written from. JSON with the input part of
// the JSON export's schema (so a run's own --json output is a study), or
// CSV with a header, one row per point and level. Both are read strictly;
// every mistake is reported with its line (and in JSON its path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/decks/deck_writer.h"
#include "analysis/decks/table_text.h"

namespace floodeval::analysis {

struct StudyCase {
  std::string title;
  std::vector<DeckPoint> points;
  std::vector<std::int32_t> years;
  bool has_economics = false;
  float g = 0;
  float i = 0;
  std::int32_t n = 0;
  // Where each part stands in the study, for the writer's faults.
  int line = 0;  // the case's first line
  int title_line = 0;
  std::vector<int> point_lines;
  std::vector<int> level_lines;
  int economics_line = 0;
};

struct Study {
  bool json = false;
  std::int32_t pvopt = 0;
  int pvopt_line = 1;
  std::vector<StudyCase> cases;
  std::string error;  // "LINE: message" or "LINE: PATH: message"; empty when read

  // Views of the cases for the writer; valid while the study lives.
  std::vector<DeckCase> deck_cases() const;
};

// JSON when the study's name ends in ".json" (in any letter case) or the
// first character that is not white space is '{', else CSV. The name
// decides for an empty study, and for one that is not JSON though named
// so, which gets the JSON reader's message.
Study read_study(std::string_view text, std::string_view name);

Study read_json_study(std::string_view text);
Study read_csv_study(std::string_view text);

// The writer's fault where the study holds the value: "LINE: PATH: " (JSON)
// or "LINE: " (CSV), then the fault's text.
std::string study_fault_text(const Study& study, const DeckFault& fault);

// The same for the fault of a case read by itself (none for the option card).
std::string study_fault_text(bool json, int pvopt_line, const StudyCase* faulted, const DeckFault& fault);

// A study's text as it is read, piece by piece.
using StudyText = TableText;

// A study read one case at a time, as read_study reads it (the same
// cases, the same first error), holding no more of its text than the
// token being read, and of its cases no more than the one being read
// (and, in CSV, the name of each, whose rows must stand together).
class StudyCases {
 public:
  StudyCases(StudyText& text, std::string_view name);
  explicit StudyCases(std::string_view text, std::string_view name);
  ~StudyCases();
  StudyCases(const StudyCases&) = delete;
  StudyCases& operator=(const StudyCases&) = delete;

  // The next case into `c`; false after the last one, or at an error.
  bool next(StudyCase& c);
  bool json() const;
  // PVOPT once it is known: in JSON from its member before the cases; in
  // CSV from the first case (in a study read without an error every case
  // has economics exactly when the first one has). After next() gave
  // false, the study's.
  std::optional<std::int32_t> pvopt() const;
  int pvopt_line() const;
  // After next() gave false: empty when the study was read to its end.
  const std::string& error() const;

  struct Reader;

 private:
  std::unique_ptr<Reader> reader_;
};

}  // namespace floodeval::analysis
