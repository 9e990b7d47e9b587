#include "app/check_command.h"

#include "analysis/deck_check.h"
#include "platform/console.h"
#include "platform/read_only_file.h"

namespace floodeval::app {

int check_command(const std::string& deck) {
  const platform::ReadOnlyFile file = platform::read_whole_file(deck);
  if (!file.ok) {
    platform::write_text(platform::standard_error, "floodeval: cannot read " + deck + ": " + file.reason + "\n");
    return 2;
  }
  const std::vector<analysis::Finding> findings = analysis::check_deck(file.bytes);
  std::string out;
  for (const analysis::Finding& f : findings) out += analysis::finding_line(deck, f);
  platform::write_text(platform::standard_output, out);
  return findings.empty() ? 0 : 1;
}

}  // namespace floodeval::app
