#include "app/check_command.h"

#include "analysis/deck_check.h"
#include "platform/console.h"
#include "platform/read_only_file.h"
#include "recordio/file_naming.h"
#include "runtime/termination.h"

namespace floodeval::app {

namespace {

constexpr int cannot_read = 2;

int refuse(const std::string& text) {
  platform::write_text(platform::standard_error, "floodeval: " + text + "\n");
  return cannot_read;
}

}  // namespace

int check_command(const std::string& deck) {
  // The name as a run takes it: blanks around it dropped, the reserved
  // device names reaching their devices.
  std::string name = deck;
  const std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.empty()) return refuse("--check needs the name of a deck (see 'floodeval --help')");
  std::string device = name;
  platform::ReadOnlyFile file;
  switch (recordio::classify_name(device)) {
    case recordio::DeviceTarget::none: file = platform::read_whole_file(name); break;
    case recordio::DeviceTarget::console: file = platform::read_standard_input(); break;
    case recordio::DeviceTarget::null_device: file.ok = true; break;
    default: return refuse("cannot read a deck from the device " + device);
  }
  if (!file.ok) return refuse("cannot read " + name + ": " + file.reason);
  // The run's numeric model, for the arithmetic the check carries out.
  const runtime::ArithmeticScope arithmetic;
  const std::vector<analysis::Finding> findings = analysis::check_deck(file.bytes);
  std::string out;
  for (const analysis::Finding& f : findings) out += analysis::finding_line(name, f);
  platform::write_text(platform::standard_output, out);
  return findings.empty() ? 0 : 1;
}

}  // namespace floodeval::app
