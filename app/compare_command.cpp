/*
 * Compares two reports, gathers a listing line for each difference handed over, ends with a
 * summary and returns the comparison's status as the exit status.
 */
#include "app/compare_command.h"

#include <string_view>

#include "analysis/compare/report_compare.h"
#include "platform/console.h"
#include "runtime/termination.h"

namespace floodeval::app {

int compare_command(const std::string& old_name, const std::string& new_name) {
  // The listing leaves in large pieces: a report that differs everywhere
  // may list millions of lines.
  std::string pending;
  const auto out = [&](std::string_view text) {
    pending += text;
    // What stays below 64 KiB is left in pending, so the write after the comparison is needed to
    // bring out the tail.
    if (pending.size() >= 64 * 1024) {
      platform::write_text(platform::standard_output, pending);
      pending.clear();
    }
  };
  const analysis::ComparedReports compared = analysis::compare_report_files(
      old_name, new_name, [&](const analysis::Difference& d) { out(analysis::listing_line(old_name, new_name, d)); });
  // A usage status gets no summary, but lines gathered before it still go out, ahead of the error
  // message.
  if (compared.status != runtime::exit_status::usage) out(analysis::comparison_summary(old_name, new_name, compared.counts));
  platform::write_text(platform::standard_output, pending);
  if (compared.status == runtime::exit_status::usage) platform::write_text(platform::standard_error, "floodeval: " + compared.error + "\n");
  return compared.status;
}

}  // namespace floodeval::app
