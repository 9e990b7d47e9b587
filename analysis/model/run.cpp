// The run's entry: the run is set up, driven to its END card or to the
// ending raised on the way, and ended here: the report of the ending, the
// run end (every unit closed, the exports completed) and the result.
#include "analysis/model/run.h"

#include <memory>

#include "analysis/exports/csv_export.h"
#include "analysis/exports/html_export.h"
#include "analysis/exports/json_export.h"
#include "analysis/exports/titles_export.h"
#include "analysis/exports/workbook_export.h"
#include "analysis/exports/workbook_rows.h"
#include "analysis/model/run_driver.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

using runtime::Ending;

std::unique_ptr<ExportWriter> writer_for(const ExportRequest& e) {
  switch (e.kind) {
    case ExportKind::json: return std::make_unique<JsonExport>();
    case ExportKind::csv: return std::make_unique<CsvExport>();
    case ExportKind::html: return std::make_unique<HtmlExport>();
    case ExportKind::titles: return std::make_unique<TitlesExport>();
    case ExportKind::csv_summary: return std::make_unique<CsvExport>(CsvSummary{e.deck});
    case ExportKind::workbook_rows: return std::make_unique<WorkbookRowsExport>(e.deck);
    case ExportKind::workbook: return std::make_unique<WorkbookExport>(e.scratch, *e.sink);
  }
  return nullptr;
}

class Run {
 public:
  explicit Run(const RunRequest& request) : request_(request) {
    recordio::UnitSources sources;
    sources.file_names = request.file_names;
    sources.standard_output = request.standard_output != nullptr ? request.standard_output : &kept_output_;
    sources.standard_error = request.standard_error != nullptr ? request.standard_error : &kept_error_;
    sources.console = request.console != nullptr ? request.console : &no_console_;
    sources.console_is_the_process = request.console_is_the_process;
    // The exports and tables show how far the run got, down to the stored
    // item: a report whose write fails must stop the run at the very
    // statement whose block failed, as it does when each block leaves
    // when full.
    const bool followed = !request.exports.empty() || request.tables != nullptr;
    sources.gather_blocks = !followed;
    sources.reserved = request.reserved_files;
    sources.faults = request.faults;
    if (request.deck_bytes || request.deck_reader != nullptr) {
      deck_memory_.label = request.deck_label;
      if (request.deck_bytes) deck_memory_.deck = *request.deck_bytes;
      deck_memory_.reader = request.deck_reader;
      sources.memory_units[input_unit] = &deck_memory_;
    }
    if (request.report_in_memory) {
      report_memory_.label = request.report_label;
      report_memory_.report = &result_.report;
      sources.memory_units[report_unit] = &report_memory_;
    }
    units_ = std::make_unique<recordio::UnitTable>(sources);
    if (followed) {
      exports_ = std::make_unique<RunExports>(request.version, request.tables, request.costs);
      exports_->follow(*units_);
      for (const ExportRequest& e : request.exports) exports_->add(writer_for(e), *e.sink);
    }
  }

  RunResult go() {
    if (!arithmetic_.ready()) {
      // Before the run has begun: no run end follows.
      write_report({Ending::Kind::startup, static_cast<int>(runtime::StartupError::floating_point_not_loaded)});
      return finish(runtime::exit_status::startup_failure);
    }
    RunState state{*units_};
    state.observer = exports_.get();
    int status;
    try {
      drive(state);
      status = normal_stop();
    } catch (const Ending& ending) {
      status = report(ending);
    }
    if (result_.internal_error) return finish(status);
    run_end(status);
    return finish(status_);
  }

 private:
  // The output held back is settled before a report: a failure met there
  // is the one that block-by-block writing would have met first, and its
  // report stands in place of the later one.
  int report(Ending ending) {
    for (int tries = 0; tries < 2; ++tries) {
      try {
        units_->settle();
        break;
      } catch (const Ending& earlier) {
        ending = earlier;
      }
    }
    write_report(ending);
    if (ending.kind == Ending::Kind::internal) result_.internal_error = true;
    return runtime::ending_status(ending);
  }

  void write_report(const Ending& ending) {
    const std::string text = runtime::report_text(ending, units_->context, units_->report_name);
    if (ending.kind != Ending::Kind::internal) runtime::append_ending_text(result_.ending_text, text);
    units_->standard_error().write_text(text);
  }

  // "Stop - Program terminated." after the output before it; a stop
  // message that cannot be written keeps the status, as the report is
  // complete.
  int normal_stop() {
    units_->settle();
    units_->end_open_console_line();
    runtime::append_ending_text(result_.ending_text, runtime::stop_message);
    units_->standard_output().write_text(runtime::stop_message);
    return runtime::exit_status::success;
  }

  // Every unit is closed, then the exports are completed. An error raised
  // while the units close is a second ending: its report follows the
  // first, its status replaces the first, and the closing carries on.
  void run_end(int status) {
    status_ = status;
    for (;;) {
      try {
        units_->close_all_units();
        break;
      } catch (const Ending& ending) {
        status_ = report(ending);
        if (result_.internal_error) return;
      }
    }
    if (exports_) exports_->finish(status_, result_.ending_text);
  }

  RunResult finish(int status) {
    result_.status = status;
    result_.report_made = !result_.report.empty();
    if (request_.standard_output == nullptr) result_.standard_output = std::move(kept_output_.text);
    if (request_.standard_error == nullptr) result_.standard_error = std::move(kept_error_.text);
    return std::move(result_);
  }

  const RunRequest& request_;
  runtime::ArithmeticScope arithmetic_;
  RunResult result_;
  recordio::MemoryOutput kept_output_;
  recordio::MemoryOutput kept_error_;
  recordio::MemoryInput no_console_;
  recordio::MemoryFile deck_memory_;
  recordio::MemoryFile report_memory_;
  std::unique_ptr<recordio::UnitTable> units_;
  std::unique_ptr<RunExports> exports_;
  int status_ = 0;
};

}  // namespace

RunResult run_deck(const RunRequest& request) { return Run(request).go(); }

}  // namespace floodeval::analysis
