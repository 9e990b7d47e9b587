// The export options (--json, --csv, --html): their files are created
// before the run starts, follow it as the driver stores each item, and are
// completed at the run end, whatever the ending.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/run.h"
#include "app/options.h"

namespace floodeval::app {

class ExportFiles {
 public:
  ExportFiles();
  ~ExportFiles();

  // Nothing to do when no export is asked for. Otherwise creates the
  // files and adds them to `request`. Returns the text of a usage error
  // (without a line end) when a file cannot be created or would take the
  // place of a file the run reads or writes; empty on success.
  std::string set_up(const Options& options, analysis::RunRequest& request);

  // After the run: closes every file. A file that could not be written
  // whole is named on standard error; the result is then false.
  bool close();

 private:
  class FileSink;
  std::vector<std::unique_ptr<FileSink>> sinks_;
};

}  // namespace floodeval::app
