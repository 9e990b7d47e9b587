#include "app/export_files.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/exports/csv_export.h"
#include "analysis/exports/html_export.h"
#include "analysis/exports/json_export.h"
#include "analysis/exports/run_exports.h"
#include "floodeval/version.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/plain_file.h"
#include "recordio/file_output.h"
#include "runtime/termination.h"

namespace floodeval::app {
namespace {

class FileSink final : public analysis::ExportSink {
 public:
  FileSink(std::string name, platform::Handle handle) : name_(std::move(name)), handle_(handle) {}

  void put(std::string_view text) override {
    if (!failed_ && !platform::write_plain(handle_, text.data(), text.size())) failed_ = true;
  }
  // False when any of the file's text was lost.
  bool close() {
    if (!platform::close_plain(handle_)) failed_ = true;
    return !failed_;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  platform::Handle handle_;
  bool failed_ = false;
};

// All of it lives until the process ends: the run end reaches it last.
analysis::RunExports* exports = nullptr;
std::vector<std::unique_ptr<FileSink>>* sinks = nullptr;
int ending_status = 0;
std::string* ending_text = nullptr;

void keep_ending(int status, std::string_view text) {
  ending_status = status;
  *ending_text = text;
}

void complete_exports() {
  exports->finish(ending_status, *ending_text);
  bool lost = false;
  for (auto& sink : *sinks) {
    if (!sink->close()) {
      lost = true;
      platform::write_text(platform::standard_error,
                           "floodeval: the export file '" + sink->name() + "' could not be written whole\n");
    }
  }
  sinks->clear();
  // A file error, as for the report: the run end comes back here, finds
  // nothing left to do and ends with status 1.
  if (lost) runtime::run_end(runtime::exit_status::error);
}

// Also for a report that does not exist yet: two names of one path.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b || platform::same_existing_file(a, b)) return true;
  const std::optional<std::string> full_a = platform::full_path(a);
  return full_a && full_a == platform::full_path(b);
}

}  // namespace

std::string set_up_exports(const Options& options) {
  struct Asked {
    const std::string& name;
    std::string_view option;
    std::unique_ptr<analysis::ExportWriter> writer;
  };
  std::vector<Asked> asked;
  if (!options.json_file.empty()) asked.push_back({options.json_file, "--json", std::make_unique<analysis::JsonExport>()});
  if (!options.csv_file.empty()) asked.push_back({options.csv_file, "--csv", std::make_unique<analysis::CsvExport>()});
  if (!options.html_file.empty()) asked.push_back({options.html_file, "--html", std::make_unique<analysis::HtmlExport>()});
  if (asked.empty()) return {};

  // An export file is emptied when it is created: it must not be the deck,
  // the report or another export.
  for (std::size_t i = 0; i < asked.size(); ++i) {
    for (const std::string& file : options.files) {
      if (same_file(asked[i].name, file)) {
        return "the " + std::string(asked[i].option) + " file '" + asked[i].name + "' is also a file name of the run";
      }
    }
    for (std::size_t k = 0; k < i; ++k) {
      if (same_file(asked[i].name, asked[k].name)) {
        return "options " + std::string(asked[k].option) + " and " + std::string(asked[i].option) + " name the same file";
      }
    }
  }

  exports = new analysis::RunExports(std::string(version));
  sinks = new std::vector<std::unique_ptr<FileSink>>;
  ending_text = new std::string;
  for (Asked& a : asked) {
    platform::Handle handle = platform::create_plain_file(a.name);
    if (handle < 0) {
      for (auto& sink : *sinks) sink->close();
      return "cannot create the " + std::string(a.option) + " file '" + a.name + "'";
    }
    sinks->push_back(std::make_unique<FileSink>(a.name, handle));
    exports->add(std::move(a.writer), *sinks->back());
  }
  analysis::set_run_observer(exports);
  // The exports show how far the run got, down to the stored item: a
  // report whose write fails must stop the run at the very statement whose
  // block failed, as it does when each block is written the moment it is
  // full.
  recordio::gather_blocks(false);
  runtime::set_ending_observer(keep_ending);
  runtime::register_exit_handler(complete_exports);
  return {};
}

}  // namespace floodeval::app
