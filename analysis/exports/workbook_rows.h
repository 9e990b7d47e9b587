// A deck's cases packed as bytes for a batch's workbook: a batch runs its
// decks at once but its workbook takes them in order, so each deck's
// cases wait, packed, until its turn, as its rows of summary.csv do; then
// they are unpacked, case by case, into the one workbook.
#pragma once

#include <string>
#include <string_view>

#include "analysis/exports/export_writer.h"

namespace floodeval::analysis {

// Packs the deck's name when the run begins and each case's rows as it
// ends: the values as the tables hold them, nothing more.
class WorkbookRowsExport final : public ExportWriter {
 public:
  explicit WorkbookRowsExport(std::string deck) : deck_(std::move(deck)) {}
  void begin(const RunHeader& run) override;
  void write_case(const CaseView& c) override;
  void end(int status, std::string_view text) override;

 private:
  std::string deck_;
};

// Where the unpacked rows go.
class WorkbookRowsTarget {
 public:
  virtual ~WorkbookRowsTarget() = default;
  virtual void begin_deck(std::string_view deck) = 0;
  virtual void write_case(const CaseView& c) = 0;
};

// Unpacks what WorkbookRowsExport packed, in pieces cut anywhere.
class WorkbookRowsReader {
 public:
  explicit WorkbookRowsReader(WorkbookRowsTarget& target) : target_(target) {}
  void put(std::string_view bytes);
  // False when bytes were left over or could not be read.
  bool whole() const { return held_.empty() && !broken_; }

 private:
  void unpack(char kind, std::string_view record);

  WorkbookRowsTarget& target_;
  std::string held_;  // a record not yet whole
  RunTables one_case_;
  bool broken_ = false;
};

}  // namespace floodeval::analysis
