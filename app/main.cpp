// floodeval: the deck's file name and the report's come from the command
// line, in that order; a missing one is asked for on the console. The
// options are taken out first; every other argument is a file name.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/run_driver.h"
#include "app/check_command.h"
#include "app/export_files.h"
#include "app/options.h"
#include "app/write_deck_command.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "recordio/unit_table.h"
#include "runtime/termination.h"

namespace {

constexpr int usage_status = 2;

}  // namespace

int main(int argc, char** argv) {
  floodeval::platform::open_missing_standard_handles();
  floodeval::platform::ignore_write_signals();
  floodeval::platform::set_arguments(argc, argv);
  namespace platform = floodeval::platform;
  using floodeval::app::Action;
  // The options, from the arguments as the system handed them over.
  std::vector<std::string> given;
  for (int i = 1; i <= platform::argument_count(); ++i) given.push_back(platform::argument(i));
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  floodeval::app::Options options = floodeval::app::parse_options(arguments);
  switch (options.action) {
    case Action::help: platform::write_text(platform::standard_output, floodeval::app::help_text()); return 0;
    case Action::version:
      platform::write_text(platform::standard_output, floodeval::app::version_text());
      return 0;
    case Action::usage_error:
      platform::write_text(platform::standard_error, "floodeval: " + options.error + "\n");
      return usage_status;
    case Action::check:
      // The run's numeric model, for the arithmetic the check carries out.
      floodeval::runtime::start_up();
      return floodeval::app::check_command(options.check_deck);
    case Action::write_deck:
      // The deck check of the deck written carries out the run's arithmetic too.
      floodeval::runtime::start_up();
      return floodeval::app::write_deck_command(options);
    case Action::run: break;
  }
  // The record layer sees the file names alone, as if they were the whole
  // command line.
  std::vector<char*> names{argc > 0 ? argv[0] : nullptr};
  for (std::string& file : options.files) names.push_back(file.data());
  names.push_back(nullptr);
  platform::set_arguments(static_cast<int>(names.size() - 1), names.data());
  floodeval::runtime::start_up();
  // After the start-up, whose own failures end the program without exit
  // handlers: an export file once created is always completed.
  if (const std::string error = floodeval::app::set_up_exports(options); !error.empty()) {
    platform::write_text(platform::standard_error, "floodeval: " + error + "\n");
    floodeval::runtime::run_end(usage_status);
  }
  floodeval::recordio::set_up_units();
  floodeval::analysis::run();
}
