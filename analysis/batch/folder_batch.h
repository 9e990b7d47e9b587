// A batch of deck files run into a folder (floodeval --batch OUTDIR
// DECK...): every deck run as a plain run `floodeval DECK
// OUTDIR/<stem>.report` would run it, each deck opened for reading only
// (so a deck that may not be written to is run all the same) and read
// block by block as its run reads it. OUTDIR then holds each report (and
// the exports asked for, named after the deck), runs.csv (each deck's
// row: its status and its ending on one line) and summary.csv (the CSV
// tables of all decks in one), the decks in the order they were given;
// both tables are written whole. With the workbook asked for, OUTDIR also
// holds summary.xlsx: every deck's cases in one workbook, in the decks'
// order, a deck column first in every sheet, written whole as the tables
// are, its rows held in bounded memory as summary.csv's. With an archive each report is also
// compared with the archived report of its stem, and a report that
// differs gets OUTDIR/<stem>.compare.txt.
//
// The batch starts no thread: whoever runs it calls run_next() on as many
// threads as it wants runs at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/batch/batch_row.h"
#include "analysis/exports/export_files.h"
#include "platform/output_file.h"

namespace floodeval::analysis {

// The part of a deck's name its outputs are named after: the last part of
// the name, without its last extension ("decks/ab.dat" -> "ab").
std::string deck_stem(const std::string& deck);

struct FolderBatchRequest {
  std::string folder;
  // As given; a pattern that names no file (no shell expanded it) is
  // expanded here.
  std::vector<std::string> decks;
  // Each deck's exports: the kind and the option that asks for it; each
  // file is OUTDIR/<stem>.json, .csv or .html, whatever `file` holds.
  std::vector<ExportFileRequest> exports;
  std::string archive;  // the folder of archived reports; empty: none
  bool workbook = false;  // OUTDIR/summary.xlsx, the workbook of every deck
};

class FolderBatch {
 public:
  explicit FolderBatch(FolderBatchRequest request);
  ~FolderBatch();
  FolderBatch(const FolderBatch&) = delete;
  FolderBatch& operator=(const FolderBatch&) = delete;

  // The decks, their stems, outputs and archived reports, the folder made
  // and runs.csv and summary.csv begun; or the usage error (a deck among
  // the files the batch writes, a folder another batch is writing, ...),
  // without a line end, found before anything is written. Empty when the
  // batch is ready.
  std::string start();

  std::size_t decks() const;
  bool comparing() const { return !request_.archive.empty(); }

  // Runs the next deck no call has taken yet, compares its report, and
  // writes the rows of every deck done in order; its index, or none when
  // every deck has been taken. Safe on several threads at once.
  std::optional<std::size_t> run_next();
  // Whether the deck's run is done, and its row once it is.
  bool ran(std::size_t deck) const;
  const BatchRow& row(std::size_t deck) const;

  // When no run is under way: completes summary.csv, summary.xlsx and
  // then runs.csv. The names of those that could not be written whole;
  // none when all are.
  std::vector<std::string> finish();
  const std::string& runs_file() const { return runs_file_.name(); }

 private:
  class SummaryRows;
  class WorkbookRows;
  struct Deck;
  struct Written;

  static Written written(const std::string& name);
  std::string plan();
  void add_deck(const std::string& deck);
  std::string clash_with_a_deck() const;
  std::vector<Written> files_of(const Deck& d) const;
  std::string spill_name(const Deck& d) const;
  std::string workbook_spill_name(const Deck& d) const;
  std::string workbook_name() const;
  std::string listing_name(const Deck& d) const;
  void run_one(std::size_t i);
  void compare(Deck& d);
  void write_finished();

  FolderBatchRequest request_;
  std::vector<Deck> decks_;
  platform::OutputFile runs_file_;
  platform::OutputFile summary_file_;
  platform::OutputFile workbook_file_;
  std::unique_ptr<OutputFileSink> summary_rows_;     // into summary_file_
  std::unique_ptr<WorkbookRows> workbook_rows_;  // into the workbook, then workbook_file_
  std::atomic<std::size_t> held_in_all_{0};  // rows held in memory, of both
  std::atomic<bool> summary_lost_{false};
  std::atomic<bool> workbook_lost_{false};
  std::atomic<std::size_t> next_{0};
  mutable std::mutex lock_;
  std::size_t written_ = 0;
};

}  // namespace floodeval::analysis
