/*
 * Turns the run's stored items into calls on the writers. The option card starts the documents, a
 * title starts a case, the items after it update progress_, and the case's end puts its rows into
 * the tables and hands them to the writers. Their text goes to the sinks in large pieces, and
 * finish() completes whatever is still open.
 */
#include "analysis/exports/run_exports.h"

#include "analysis/model/run_state.h"
#include "recordio/unit_table.h"

namespace floodeval::analysis {
namespace {

// Text is handed on in pieces of about this size: few writes, little held.
constexpr std::size_t hand_on_size = 1 << 16;

}  // namespace

RunExports::RunExports(std::string version, RunTables* kept, const LevelCosts* costs)
    : tables_(kept != nullptr ? kept : &own_tables_) {
  header_.version = std::move(version);
  header_.costs = costs;
  // Tables kept for a caller carry the levels' worth beside the exports.
  if (kept != nullptr) kept->costs = costs;
}

// A writer must be added before the option card is stored, or it misses the call to begin().
void RunExports::add(std::unique_ptr<ExportWriter> writer, ExportSink& sink) {
  outputs_.push_back({std::move(writer), &sink});
}

void RunExports::begin() {
  begun_ = true;
  std::string_view deck = units_ != nullptr ? units_->connected_name(input_unit) : std::string_view{};
  if (!deck.empty()) header_.deck = std::string(deck);
  for (Output& o : outputs_) o.writer->begin(header_);
}

void RunExports::end_case(const CaseData& c) {
  in_case_ = false;
  const CaseView rows = tables_->add_case(c, progress_);
  for (Output& o : outputs_) o.writer->write_case(rows);
  // The rows are a view into the tables, so the clearing has to wait until the writers are done
  // with them.
  if (tables_ == &own_tables_) own_tables_.clear();
  hand_on(false);
}

void RunExports::hand_on(bool all) {
  for (Output& o : outputs_) {
    std::string& text = o.writer->text();
    if (all || text.size() >= hand_on_size) {
      o.sink->put(text);
      text.clear();
    }
  }
}

void RunExports::stored(const CaseData& c, Stored item, int index) {
  data_ = &c;
  switch (item) {
    case Stored::option_card:
      // The option must be in the header before begin(), which passes the header to the writers.
      header_.pvopt = c.PVOPT;
      tables_->pvopt = c.PVOPT;
      begin();
      break;
    case Stored::title:
      progress_ = CaseProgress{};
      progress_.number = ++cases_;
      in_case_ = true;
      break;
    case Stored::point: progress_.points = index; break;
    case Stored::level: progress_.levels = index; break;
    case Stored::damage: progress_.damage = true; break;
    case Stored::economic_card: progress_.economic_card = true; break;
    case Stored::crf: progress_.crf = true; break;
    case Stored::year: progress_.years = index; break;
    case Stored::ratio_sum: progress_.ratio_sum = true; break;
    case Stored::alpha: progress_.alpha = true; break;
    case Stored::total_value: progress_.total_value = true; break;
    case Stored::case_end:
      progress_.complete = true;
      end_case(c);
      break;
  }
}

void RunExports::finish(int status, std::string_view text) {
  if (finished_) return;
  finished_ = true;
  // A run that stopped before its option card still gets a document, with pvopt left unset.
  if (!begun_) begin();
  // The case cut short is written from the data seen last; its progress is not marked complete.
  if (in_case_ && data_ != nullptr) end_case(*data_);
  for (Output& o : outputs_) o.writer->end(status, text);
  hand_on(true);
}

}  // namespace floodeval::analysis
