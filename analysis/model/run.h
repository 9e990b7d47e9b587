// A run as a function: a request names the deck and the report (files on
// the file system, or bytes in memory with a name for messages), the
// exports and tables wanted, and the run's console; the result is the
// exit status, the texts of the ending and what was made in memory.
// Everything a run changes lives in the run; runs one after another, and
// runs on several threads at once, give what separate processes give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/exports/run_exports.h"
#include "floodeval/version.h"
#include "recordio/console_streams.h"
#include "recordio/reserved_files.h"
#include "recordio/unit_table.h"

namespace floodeval::analysis {

// The titles are the cases' title bytes, one a line: for callers of the
// library. csv_summary: the CSV table as one deck's part of a summary of
// many (CsvSummary), the deck column holding `deck`.
// workbook: an Excel workbook (workbook_export.h); workbook_rows: a deck's
// cases packed for a batch's workbook (workbook_rows.h), `deck` its name.
enum class ExportKind { json, csv, html, titles, csv_summary, workbook, workbook_rows };

struct ExportRequest {
  ExportKind kind;
  ExportSink* sink;  // outlives the run
  std::string deck = {};
  // The workbook: the file its library makes it in, beside the export's
  // own file; its bytes go to the sink, and the file is removed.
  std::string scratch = {};
};

struct RunRequest {
  // File names, taken one at each connection of a unit that is not in
  // memory, in the order the command line gives them; a missing or blank
  // one is asked for on the console.
  std::vector<std::string> file_names;
  // A deck in memory, read as its file would be (the bytes outlive the
  // run), or from a reader, block by block as the run reads it; and a
  // report made in memory. Each name is a label only.
  std::optional<std::string_view> deck_bytes;
  recordio::DeckReader* deck_reader = nullptr;  // in place of deck_bytes
  std::string deck_label = "deck.dat";
  bool report_in_memory = false;
  std::string report_label = "report.txt";

  std::vector<ExportRequest> exports;
  // When not null, every case's rows are added to these tables (they
  // outlive the run).
  RunTables* tables = nullptr;
  // What the levels cost, matched to the deck (outlive the run): the
  // exports add each level's worth. The report does not change.
  const LevelCosts* costs = nullptr;
  // Files held for the exports, which no unit may reach (outlive the run).
  recordio::ReservedFiles* reserved_files = nullptr;
  std::string version{floodeval::version};  // for the exports' header

  // The run's standard output and error, and its console. Left null, the
  // output is kept in the result and the console has no input.
  recordio::OutputStream* standard_output = nullptr;
  recordio::OutputStream* standard_error = nullptr;
  recordio::ConsoleInput* console = nullptr;
  // The streams are the process's own: a unit may not reach the files
  // behind them.
  bool console_is_the_process = false;

  // Faults a test injects into the writes, cuts and closes of the units'
  // files (outlive the run); none in a real run.
  platform::FaultInjection* faults = nullptr;
};

struct RunResult {
  int status = 0;
  // The stop message and the reports, their lines without line ends,
  // joined by line feeds.
  std::string ending_text;
  // What went to standard output and error, where the request kept them.
  std::string standard_output;
  std::string standard_error;
  // The report in memory, and whether any record of it was written.
  std::string report;
  bool report_made = false;
  // A check of the program itself failed: the run stopped where it was,
  // with no run end (the command line then aborts).
  bool internal_error = false;
};

RunResult run_deck(const RunRequest& request);

}  // namespace floodeval::analysis
