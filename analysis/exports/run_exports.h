// Follows a run for its tables and exports: keeps track of how far the
// current case got, puts each case into the tables as it ends and hands
// each writer its rows there. The run's ending, by the stop or by an
// error, is finish(): it puts in the case cut short and closes every
// document. Tables that are not kept hold one case at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/exports/export_writer.h"
#include "analysis/model/run_observer.h"
#include "recordio/unit_table.h"

namespace floodeval::analysis {

// Where an export's text goes. A sink that cannot write keeps the failure
// to itself; the run goes on.
class ExportSink {
 public:
  virtual ~ExportSink() = default;
  virtual void put(std::string_view text) = 0;
  // The writer could not form its file whole (the workbook's library
  // failed): what was put is not the whole export.
  virtual void fail() {}
};

class RunExports final : public RunObserver {
 public:
  // `kept`, when not null, gets every case's rows (it outlives the run).
  explicit RunExports(std::string version, RunTables* kept = nullptr, const LevelCosts* costs = nullptr);

  void add(std::unique_ptr<ExportWriter> writer, ExportSink& sink);
  // The run's units, where the deck's name is found.
  void follow(const recordio::UnitTable& units) { units_ = &units; }

  void stored(const CaseData& c, Stored item, int index) override;

  // Writes the case in progress as far as it got, ends every document and
  // hands the rest of the text on. Later calls do nothing.
  void finish(int status, std::string_view text);

 private:
  struct Output {
    std::unique_ptr<ExportWriter> writer;
    ExportSink* sink;
  };

  void begin();
  void end_case(const CaseData& c);
  void hand_on(bool all);

  std::vector<Output> outputs_;
  RunTables own_tables_;  // one case at a time, when none are kept
  RunTables* tables_;
  RunHeader header_;
  bool begun_ = false;
  bool finished_ = false;
  const CaseData* data_ = nullptr;
  const recordio::UnitTable* units_ = nullptr;
  bool in_case_ = false;
  int cases_ = 0;
  CaseProgress progress_;
};

}  // namespace floodeval::analysis
