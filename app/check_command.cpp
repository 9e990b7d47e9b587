#include "app/check_command.h"

#include <optional>

#include "analysis/check/deck_check.h"
#include "app/deck_file.h"
#include "platform/console.h"
#include "platform/read_only_file.h"
#include "recordio/file_naming.h"
#include "runtime/termination.h"

namespace floodeval::app {

namespace {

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
  const analysis::FindingSink write = [&](const analysis::Finding& f) {
    if (file && !file->ok()) return;
    platform::write_text(platform::standard_output, analysis::finding_line(name, f));
    found = found || analysis::affects_status(f);
  };
  if (file) {
    DeckFile reader(*file);
    analysis::check_deck(reader, write);
    if (!file->ok()) return refuse("cannot read " + name + ": " + file->reason());
  } else {
    for (const analysis::Finding& f : analysis::check_deck(std::string_view())) write(f);
  }
  return found ? runtime::exit_status::findings : runtime::exit_status::success;
}

}  // namespace floodeval::app
