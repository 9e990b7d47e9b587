// floodeval: the deck's file name and the report's come from the command
// line, in that order; a missing one is asked for on the console. The
// options are taken out first; every other argument is a file name. The
// run itself is a function of the core; only here does the process end.
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/exports/export_files.h"
#include "analysis/model/run.h"
#include "app/batch_command.h"
#include "app/check_command.h"
#include "app/compare_command.h"
#include "app/costs_file.h"
#include "app/options.h"
#include "app/write_deck_command.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/machine.h"
#include "recordio/console_streams.h"
#include "runtime/termination.h"

namespace {

namespace platform = floodeval::platform;

int run_from_command_line(const floodeval::app::Options& options) {
  floodeval::recordio::ProcessOutput standard_output(platform::standard_output);
  floodeval::recordio::ProcessOutput standard_error(platform::standard_error);
  floodeval::recordio::ProcessInput console;
  floodeval::analysis::RunRequest request;
  request.file_names = options.files;
  request.standard_output = &standard_output;
  request.standard_error = &standard_error;
  request.console = &console;
  request.console_is_the_process = true;
  // The costs are matched to the deck before any file is touched.
  floodeval::analysis::LevelCosts costs;
  if (!options.costs_file.empty()) {
    if (const std::string error = floodeval::app::read_costs(options, costs); !error.empty()) {
      platform::write_text(platform::standard_error, error + "\n");
      return floodeval::runtime::exit_status::usage;
    }
    request.costs = &costs;
  }
  floodeval::analysis::ExportFiles exports;
  if (const std::string error = exports.set_up(floodeval::app::exports_asked(options), options.files, request);
      !error.empty()) {
    platform::write_text(platform::standard_error, "floodeval: " + error + "\n");
    return floodeval::runtime::exit_status::usage;
  }
  const floodeval::analysis::RunResult result = floodeval::analysis::run_deck(request);
  // An internal check that failed ends the program as a fault would.
  if (result.internal_error) platform::abort_process();
  // An export file that lost text is a file error, as for the report.
  const std::vector<std::string> failures = exports.close();
  for (const std::string& failure : failures) {
    platform::write_text(platform::standard_error, "floodeval: " + failure + "\n");
  }
  if (!failures.empty()) return floodeval::runtime::exit_status::error;
  return result.status;
}

// The program's action as the arguments ask for it, and its status.
int run_program(int argc, char** argv) {
  platform::set_arguments(argc, argv);
  using floodeval::app::Action;
  // The options, from the arguments as the system handed them over.
  std::vector<std::string> given;
  for (int i = 1; i <= platform::argument_count(); ++i) given.push_back(platform::argument(i));
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  const floodeval::app::Options options = floodeval::app::parse_options(arguments);
  int status = 0;
  switch (options.action) {
    case Action::help: platform::write_text(platform::standard_output, floodeval::app::help_text()); break;
    case Action::version: platform::write_text(platform::standard_output, floodeval::app::version_text()); break;
    case Action::usage_error:
      platform::write_text(platform::standard_error, "floodeval: " + options.error + "\n");
      status = floodeval::runtime::exit_status::usage;
      break;
    case Action::check: status = floodeval::app::check_command(options.check_deck); break;
    case Action::write_deck: status = floodeval::app::write_deck_command(options); break;
    case Action::batch: status = floodeval::app::batch_command(options); break;
    case Action::compare: status = floodeval::app::compare_command(options.compare_old, options.files.front()); break;
    case Action::run: status = run_from_command_line(options); break;
  }
  return status;
}

}  // namespace

// Whatever is thrown (memory that could not be had, above all) ends the
// program with a message and a status, never by abort.
int main(int argc, char** argv) {
  platform::open_missing_standard_handles();
  platform::ignore_write_signals();
  int status = floodeval::runtime::exit_status::error;
  try {
    status = run_program(argc, argv);
  } catch (const std::bad_alloc&) {
    platform::write_text(platform::standard_error, "floodeval: out of memory\n");
  } catch (const std::exception& e) {
    platform::write_text(platform::standard_error, std::string("floodeval: internal error: ") + e.what() + "\n");
  } catch (...) {
    platform::write_text(platform::standard_error, "floodeval: internal error\n");
  }
  platform::exit_process(status);
}
