// floodeval: the deck's file name and the report's come from the command
// line, in that order; a missing one is asked for on the console.
#include "analysis/run_driver.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "recordio/unit_table.h"
#include "runtime/termination.h"

int main(int argc, char** argv) {
  floodeval::platform::open_missing_standard_handles();
  floodeval::platform::ignore_write_signals();
  floodeval::platform::set_arguments(argc, argv);
  floodeval::runtime::start_up();
  floodeval::recordio::set_up_units();
  floodeval::analysis::run();
}
