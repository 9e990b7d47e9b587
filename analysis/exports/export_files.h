// The export options (--json, --csv, --html, --xlsx): their files are opened and
// held before the run starts, follow it as the driver stores each item,
// and are completed after the run end, whatever the ending.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/model/run.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "recordio/reserved_files.h"

namespace floodeval::analysis {

// An export asked for: its kind, its file and how messages name the
// request ("--json").
struct ExportFileRequest {
  ExportKind kind;
  std::string file;
  std::string option;
};

// An export's text into a file of the program's own, written whole: text
// the writer could not form whole keeps the old file.
class OutputFileSink final : public ExportSink {
 public:
  explicit OutputFileSink(platform::OutputFile& file) : file_(file) {}
  void put(std::string_view text) override { file_.put(text); }
  void fail() override { file_.fail(); }

 private:
  platform::OutputFile& file_;
};

class ExportFiles {
 public:
  ExportFiles();
  ~ExportFiles();

  // Nothing to do when no export is asked for. Otherwise opens the files
  // and adds them to `request`, held against the run's units. `run_files`
  // are the deck's and the report's names as the command gave them.
  // Returns the text of a usage error (without a line end) when a file
  // cannot be used: it cannot be created, another run holds it, or it
  // would take the place of a file the run reads or writes; every file is
  // then as it was. Empty on success.
  std::string set_up(const std::vector<ExportFileRequest>& asked, const std::vector<std::string>& run_files,
                     RunRequest& request);

  // After the run: writes what is held and closes every file. Returns
  // for each file that could not be written whole the text that says so
  // (without a line end); none when every file is whole.
  std::vector<std::string> close();

 private:
  class FileSink;
  recordio::ReservedFiles held_;
  std::vector<std::unique_ptr<FileSink>> sinks_;
  std::vector<std::pair<platform::Handle, std::string>> scratch_handles_;  // and the names they hold
};

}  // namespace floodeval::analysis
