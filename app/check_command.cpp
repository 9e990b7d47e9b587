#include "app/check_command.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "analysis/check/deck_check.h"
#include "app/deck_file.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/read_only_file.h"
#include "recordio/file_naming.h"
#include "runtime/termination.h"

namespace floodeval::app {

namespace {

// The findings' lines on standard output. A regular file gathers them
// into writes of 64 KiB, as a run's report is gathered; a pipe, a terminal
// or a device has each line as soon as it is found.
class FindingLines {
 public:
  FindingLines() : gathered_(platform::is_regular_file(platform::standard_output)) {}
  ~FindingLines() { flush(); }
  FindingLines(const FindingLines&) = delete;
  FindingLines& operator=(const FindingLines&) = delete;

  void write(std::string_view deck_name, const analysis::Finding& finding) {
    analysis::append_finding_line(lines_, deck_name, finding);
    if (!gathered_ || lines_.size() >= gathered_size) flush();
  }
  void flush() {
    if (!lines_.empty()) platform::write_text(platform::standard_output, lines_);
    lines_.clear();
  }

 private:
  static constexpr std::size_t gathered_size = 65536;
  bool gathered_;
  std::string lines_;
};

int refuse(const std::string& text) {
  platform::write_text(platform::standard_error, "floodeval: " + text + "\n");
  return runtime::exit_status::usage;
}

}  // namespace

int check_command(const std::string& deck) {
  // The name as a run takes it: blanks around it dropped, the reserved
  // device names reaching their devices.
  std::string name = deck;
  recordio::trim_blanks(name);
  if (name.empty()) return refuse("--check needs the name of a deck (see 'floodeval --help')");
  std::string device = name;
  std::optional<platform::ReadOnlyFile> file;
  switch (recordio::classify_name(device)) {
    case recordio::DeviceTarget::none: file.emplace(platform::ReadOnlyFile::open(name)); break;
    case recordio::DeviceTarget::console: file.emplace(platform::ReadOnlyFile::standard_input()); break;
    case recordio::DeviceTarget::null_device: break;
    default: return refuse("cannot read a deck from the device " + device);
  }
  if (file && !file->ok()) return refuse("cannot read " + name + ": " + file->reason());
  // Each finding goes out as it is found; after a failed read, what is
  // found is of the deck's cut end, and goes nowhere.
  bool found = false;
  FindingLines lines;
  std::optional<DeckFile> reader;
  const analysis::FindingSink write = [&](const analysis::Finding& f) {
    if (reader && reader->failed()) return;
    lines.write(name, f);
    found = found || analysis::affects_status(f);
  };
  if (file) {
    reader.emplace(*file);
    analysis::check_deck(*reader, write);
    lines.flush();
    if (reader->failed()) return refuse("cannot read " + name + ": " + file->reason());
  } else {
    for (const analysis::Finding& f : analysis::check_deck(std::string_view())) write(f);
  }
  return found ? runtime::exit_status::findings : runtime::exit_status::success;
}

}  // namespace floodeval::app
