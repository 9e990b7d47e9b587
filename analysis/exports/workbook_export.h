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
//
// A batch's workbook holds every deck's cases in the decks' order, the
// same sheets with the deck's name as the first column of each, the
// economic columns whatever each deck's option card says, and a Runs sheet
// of each deck's ending in place of the Run sheet.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/exports/export_writer.h"
#include "analysis/exports/run_exports.h"
#include "platform/output_file.h"

namespace floodeval::analysis {

inline constexpr int charted_cases = 200;

// The file the library makes a workbook in before its bytes go to
// `file`, when `file` is written whole under its partial name: beside it,
// under a name of its own.
inline std::string workbook_scratch_name(const std::string& file) { return platform::partial_name(file + ".work"); }

// A deck's line of a batch's Runs sheet: its ending as runs.csv gives it.
struct DeckEnding {
  std::string_view deck;
  int status = 0;
  std::string_view message;
};

class WorkbookBook;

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
  std::unique_ptr<WorkbookBook> book_;
};

// The workbook of a batch: its decks in order, each begun and its cases
// written, then ended with every deck's ending at once.
class BatchWorkbook {
 public:
  BatchWorkbook(std::string scratch, ExportSink& sink, std::string version);
  ~BatchWorkbook();
  BatchWorkbook(const BatchWorkbook&) = delete;
  BatchWorkbook& operator=(const BatchWorkbook&) = delete;
  void begin_deck(std::string_view deck);
  void write_case(const CaseView& c);
  void end(std::span<const DeckEnding> decks);

 private:
  std::unique_ptr<WorkbookBook> book_;
};

// A run's workbook made again from its tables, as the run's own export
// made it (the same bytes): every case as the run added it, then its
// status and ending text. Written whole to `file`, under its partial name
// until it is complete; a failure leaves the old file as it was. Empty
// when it was written, otherwise why not.
std::string save_run_workbook(const RunTables& tables, const RunHeader& run, int status, std::string_view text,
                              const std::string& file);

// A deck of a batch's workbook: its name, its run's tables and its ending.
struct BatchWorkbookDeck {
  DeckEnding ending;
  const RunTables* tables;
};

// A batch's workbook made from its runs' tables, as --batch makes
// summary.xlsx, written whole to `file` as above.
std::string save_batch_workbook(std::span<const BatchWorkbookDeck> decks, const std::string& version,
                                const std::string& file);

}  // namespace floodeval::analysis
