/*
 * Turns a finished run, or the reason none could be finished, into the row that stands for its
 * deck, and words the batch's closing count.
 */
#include "analysis/batch/batch_row.h"

#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

// Without a line feed, find gives npos and substr keeps the whole text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// A text of several lines on one: the lines joined by blanks.
std::string on_one_line(std::string text) {
  for (char& ch : text) {
    if (ch == '\n') ch = ' ';
  }
  return text;
}

}  // namespace

std::string_view archive_comparison_name(ArchiveComparison c) {
  switch (c) {
    case ArchiveComparison::none: return {};
    case ArchiveComparison::same: return "same";
    case ArchiveComparison::differs: return "differs";
    case ArchiveComparison::missing: return "missing";
  }
  return {};
}

BatchRow batch_row(std::string deck, const RunResult& result, const std::vector<std::string>& export_failures) {
  BatchRow row;
  row.deck = std::move(deck);
  row.status = export_failures.empty() ? result.status : runtime::exit_status::error;
  row.errors = result.standard_error;
  // Only the first line of an internal error goes here; errors keeps the full text.
  row.message = result.internal_error ? "internal error: " + first_line(result.standard_error)
                                      : on_one_line(result.ending_text);
  for (const std::string& failure : export_failures) {
    row.message += "; " + failure;
    row.errors += "floodeval: " + failure + "\n";
  }
  // An internal error may come with a success status, which must not reach the row; any other
  // status is kept.
  if (result.internal_error && row.status == runtime::exit_status::success) row.status = runtime::exit_status::error;
  return row;
}

void fail_batch_row(BatchRow& row, const std::string& why) {
  row.status = runtime::exit_status::error;
  // The earlier message is replaced, while errors keeps what the run had already written.
  row.message = why;
  row.errors += "floodeval: " + why + "\n";
}

// The counts are unsigned, so failed must not exceed decks, or the difference wraps round.
std::string batch_outcome(std::size_t decks, std::size_t failed) {
  return std::to_string(decks) + (decks == 1 ? " deck: " : " decks: ") + std::to_string(decks - failed) +
         " ran to the stop, " + std::to_string(failed) + " failed";
}

}  // namespace floodeval::analysis
