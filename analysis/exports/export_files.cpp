#include "analysis/exports/export_files.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/exports/workbook_export.h"
#include "platform/output_file.h"
#include "platform/file_patterns.h"
#include "platform/file_system.h"
#include "recordio/file_naming.h"

namespace floodeval::analysis {
namespace {

// The units a run connects: the deck and the report.
constexpr int units_of_a_run = 2;

}  // namespace

// An export's file, opened and locked at the start but left as it was
// until both units have been connected: a name typed at the prompt may
// still turn out to be this file. What the export makes before then is
// kept here.
class ExportFiles::FileSink final : public ExportSink {
 public:
  FileSink(std::string name, platform::Handle handle, bool created, const recordio::ReservedFiles& held, int reserved)
      : name_(std::move(name)), handle_(handle), created_(created), held_files_(held), reserved_(reserved) {}

  void put(std::string_view text) override {
    if (!writing_) {
      if (held_files_.connections_checked() < units_of_a_run) {
        held_.append(text);
        return;
      }
      start_writing();
    }
    write(text);
  }
  void fail() override { failed_ = true; }

  // Writes what is held and closes the file; false when any of its text
  // was lost. A file a unit's name reached is given up instead: the one
  // the run found there stays as it was, and one the run created goes.
  bool close() {
    if (reserved_ >= 0 && held_files_.reached(reserved_)) {
      (void)platform::close_handle(handle_);
      if (created_) (void)platform::remove_file(name_);
      return true;
    }
    if (!writing_) start_writing();
    if (platform::close_handle(handle_) != platform::WriteFailure::none) failed_ = true;
    return !failed_;
  }
  const std::string& name() const { return name_; }

 private:
  // The old contents go only now, and then what was held comes first.
  void start_writing() {
    writing_ = true;
    if (platform::cut_if_regular(handle_, 0) != platform::WriteFailure::none) failed_ = true;
    write(held_);
    held_ = std::string();
  }
  void write(std::string_view text) {
    if (!failed_ && platform::write_block(handle_, text.data(), text.size()) != platform::WriteFailure::none) {
      failed_ = true;
    }
  }

  std::string name_;
  platform::Handle handle_;
  bool created_;
  const recordio::ReservedFiles& held_files_;
  int reserved_;
  bool writing_ = false;
  bool failed_ = false;
  std::string held_;
};

namespace {

// Two names of one file, or of one path for a file that does not exist
// yet; links are followed, a dangling one to the file it would make.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b || platform::same_existing_file(a, b)) return true;
  const std::optional<std::string> full_a = platform::full_path(a);
  return full_a && full_a == platform::full_path(b);
}

// The standard streams by name, for the message of a clash.
constexpr std::string_view stream_names[] = {"standard input", "standard output", "standard error"};

struct Asked {
  const std::string& name;
  std::string_view option;
  ExportKind kind;
  platform::Handle handle = -1;
  bool created = false;
  // The workbook: this name, beside the export's, held by the run until
  // the run is over, keeps other runs out; its library makes the file by
  // name under `work`, beside it (on Windows a file the run holds locked
  // is one the library could not open).
  std::string scratch = {};
  platform::Handle scratch_handle = -1;
  std::string work = {};
};

std::string cannot_create(const Asked& a) {
  return "cannot create the " + std::string(a.option) + " file '" + a.name + "'";
}

// Why the export's name may not be used, or empty. The deck and the report
// are compared as the run will take them: without the blanks around them,
// and a device name as its device (the standard streams are compared
// apart). A blank name is asked for at the prompt, and checked when its
// unit connects.
std::string clash(const std::vector<Asked>& asked, std::size_t i, const std::vector<std::string>& files) {
  const Asked& a = asked[i];
  if (!platform::full_path(a.name)) return cannot_create(a);
  for (std::size_t f = 0; f < files.size() && f < units_of_a_run; ++f) {
    std::string file = files[f];
    recordio::trim_blanks(file);
    if (file.empty() || recordio::classify_name(file) != recordio::DeviceTarget::none) continue;
    if (same_file(a.name, file)) {
      return "the " + std::string(a.option) + " file '" + a.name + "' is also a file name of the run";
    }
  }
  for (std::size_t k = 0; k < i; ++k) {
    if (same_file(a.name, asked[k].name)) {
      return "options " + std::string(asked[k].option) + " and " + std::string(a.option) + " name the same file";
    }
  }
  // The workbook's files of work may take no file's place.
  for (const std::string* made : {&a.scratch, &a.work}) {
    for (std::size_t f = 0; !made->empty() && f < files.size() && f < units_of_a_run; ++f) {
      std::string file = files[f];
      recordio::trim_blanks(file);
      if (!file.empty() && same_file(*made, file)) {
        return "the " + std::string(a.option) + " file '" + a.name + "' is made under the name '" + file +
               "' until it is whole, and that is also a file name of the run";
      }
    }
    for (std::size_t k = 0; !made->empty() && k < asked.size(); ++k) {
      if (k != i && same_file(*made, asked[k].name)) {
        return "the " + std::string(a.option) + " file '" + a.name + "' is made under the name '" + asked[k].name +
               "' until it is whole, and that is the " + std::string(asked[k].option) + " file";
      }
    }
  }
  if (const std::optional<platform::Handle> stream = platform::standard_stream_behind(a.name, true)) {
    return "the " + std::string(a.option) + " file '" + a.name + "' is also the run's " +
           std::string(stream_names[*stream]);
  }
  return {};
}

// Opens an existing file as it is, locked against other runs; a missing
// one is left to be created.
std::string open_existing(Asked& a) {
  if (!platform::exists(a.name)) return {};
  const platform::OpenResult opened = platform::open_existing(a.name, platform::FirstUse::write);
  if (opened.failure != platform::OpenFailure::none) return cannot_create(a);
  a.handle = opened.handle;
  if (!platform::lock_for(a.handle, platform::FirstUse::write)) {
    return "the " + std::string(a.option) + " file '" + a.name + "' is in use by another run";
  }
  return {};
}

std::string create_missing(Asked& a) {
  if (a.handle < 0) {
    const platform::OpenResult opened = platform::create_file(a.name);
    if (opened.failure != platform::OpenFailure::none) return cannot_create(a);
    a.handle = opened.handle;
    a.created = true;
    (void)platform::lock_for(a.handle, platform::FirstUse::write);
  }
  if (!a.scratch.empty()) {
    const platform::PartialFile partial = platform::create_partial(a.scratch);
    if (partial.in_use) return "the " + std::string(a.option) + " file '" + a.name + "' is in use by another run";
    if (partial.failure != platform::OpenFailure::none) return cannot_create(a);
    a.scratch_handle = partial.handle;
  }
  return {};
}

// A refused start: every file is left as it was, a file created here
// removed again.
std::string give_up(std::vector<Asked>& asked, std::string error) {
  for (Asked& a : asked) {
    if (a.scratch_handle >= 0) {
      (void)platform::close_handle(a.scratch_handle);
      (void)platform::remove_file(a.scratch);
    }
    if (a.handle < 0) continue;
    (void)platform::close_handle(a.handle);
    if (a.created) (void)platform::remove_file(a.name);
  }
  return error;
}

}  // namespace

ExportFiles::ExportFiles() = default;
ExportFiles::~ExportFiles() = default;

std::string ExportFiles::set_up(const std::vector<ExportFileRequest>& requested,
                                const std::vector<std::string>& run_files, RunRequest& request) {
  std::vector<Asked> asked;
  for (const ExportFileRequest& r : requested) {
    if (r.kind != ExportKind::workbook) {
      asked.push_back({r.file, r.option, r.kind});
      continue;
    }
    asked.push_back({r.file, r.option, r.kind, -1, false, platform::partial_name(r.file), -1, workbook_scratch_name(r.file)});
  }
  if (asked.empty()) return {};

  // Every name is checked before any file is opened, every existing file
  // opened and locked before any is created, and nothing is cut before
  // the run's units have been connected (FileSink).
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (std::string error = clash(asked, i, run_files); !error.empty()) return error;
  }
  for (Asked& a : asked) {
    if (std::string error = open_existing(a); !error.empty()) return give_up(asked, error);
  }
  for (Asked& a : asked) {
    if (std::string error = create_missing(a); !error.empty()) return give_up(asked, error);
  }

  for (Asked& a : asked) {
    const std::optional<platform::FileIdentity> identity = platform::identity_of(a.handle);
    const int reserved = identity ? held_.reserve(*identity) : -1;
    sinks_.push_back(std::make_unique<FileSink>(a.name, a.handle, a.created, held_, reserved));
    request.exports.push_back({a.kind, sinks_.back().get(), {}, a.work});
    if (a.scratch_handle >= 0) scratch_handles_.push_back({a.scratch_handle, a.scratch});
  }
  request.reserved_files = &held_;
  return {};
}

std::vector<std::string> ExportFiles::close() {
  std::vector<std::string> failures;
  for (auto& sink : sinks_) {
    if (!sink->close()) failures.push_back("the export file '" + sink->name() + "' could not be written whole");
  }
  sinks_.clear();
  // The library's file of work is gone by now (the run's end removed it);
  // the name held goes, while it is still held.
  for (const auto& [handle, name] : scratch_handles_) {
    (void)platform::remove_file(name);
    (void)platform::close_handle(handle);
  }
  scratch_handles_.clear();
  return failures;
}

}  // namespace floodeval::analysis
