#include "app/export_files.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "floodeval/version.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/plain_file.h"

namespace floodeval::app {

class ExportFiles::FileSink final : public analysis::ExportSink {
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

namespace {

// Also for a report that does not exist yet: two names of one path.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b || platform::same_existing_file(a, b)) return true;
  const std::optional<std::string> full_a = platform::full_path(a);
  return full_a && full_a == platform::full_path(b);
}

}  // namespace

ExportFiles::ExportFiles() = default;
ExportFiles::~ExportFiles() = default;

std::string ExportFiles::set_up(const Options& options, analysis::RunRequest& request) {
  struct Asked {
    const std::string& name;
    std::string_view option;
    analysis::ExportKind kind;
  };
  std::vector<Asked> asked;
  if (!options.json_file.empty()) asked.push_back({options.json_file, "--json", analysis::ExportKind::json});
  if (!options.csv_file.empty()) asked.push_back({options.csv_file, "--csv", analysis::ExportKind::csv});
  if (!options.html_file.empty()) asked.push_back({options.html_file, "--html", analysis::ExportKind::html});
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

  for (Asked& a : asked) {
    platform::Handle handle = platform::create_plain_file(a.name);
    if (handle < 0) {
      for (auto& sink : sinks_) sink->close();
      sinks_.clear();
      return "cannot create the " + std::string(a.option) + " file '" + a.name + "'";
    }
    sinks_.push_back(std::make_unique<FileSink>(a.name, handle));
    request.exports.push_back({a.kind, sinks_.back().get()});
  }
  request.version = std::string(version);
  return {};
}

bool ExportFiles::close() {
  bool whole = true;
  for (auto& sink : sinks_) {
    if (!sink->close()) {
      whole = false;
      platform::write_text(platform::standard_error,
                           "floodeval: the export file '" + sink->name() + "' could not be written whole\n");
    }
  }
  sinks_.clear();
  return whole;
}

}  // namespace floodeval::app
