// The run as an Excel workbook, through libxlsxwriter: a Summary sheet of
// one row per case, the run's tables as the sheets Points, Levels, Years
// and (with the economic section) Economics, with the JSON export's
// column names, and a Charts sheet of native charts: each case's
// damage-frequency curve with its levels marked, and its reduction by
// level, for the first `charted_cases` cases.
//
// Every value is a number: a stored single as the double nearest its
// shortest decimal, the JSON's own number, which the library's 16
// significant digits carry exactly and which reads back to the single;
// a value the run had not stored is an empty cell. Number formats show
// the report's decimals.
//
// The library runs in its constant-memory mode: each sheet holds one row
// at a time and writes the rest to a temporary file beside the workbook,
// so memory does not grow with the deck, at the price of rows written in
// order, sheet by sheet (the charts' own data are kept for the sheet
// written last). A sheet holds up to Excel's 1,048,576 rows; a table that
// needs more goes on in "Points 2", "Years 2", ... The workbook is made
// whole when the run ends, whatever the ending, and holds no time of its
// own, so the same run gives the same bytes.
#pragma once

#include <memory>
#include <string>

#include "analysis/exports/export_writer.h"
#include "analysis/exports/run_exports.h"

namespace floodeval::analysis {

inline constexpr int charted_cases = 200;

class WorkbookExport final : public ExportWriter {
 public:
  // The library makes the workbook in the file `scratch`; at the end its
  // bytes go to `sink` and the file is removed.
  WorkbookExport(std::string scratch, ExportSink& sink);
  ~WorkbookExport() override;
  void begin(const RunHeader& run) override;
  void write_case(const CaseView& c) override;
  void end(int status, std::string_view text) override;

 private:
  class Book;
  std::unique_ptr<Book> book_;
};

}  // namespace floodeval::analysis
