#include "app/write_deck_command.h"

#include <string>
#include <vector>

#include "analysis/deck_check.h"
#include "analysis/deck_writer.h"
#include "analysis/study_reader.h"
#include "app/output_file.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/read_only_file.h"

namespace floodeval::app {
namespace {

constexpr int refused = 2;
constexpr std::size_t findings_shown = 10;

int refuse(const std::string& text) {
  platform::write_text(platform::standard_error, text + "\n");
  return refused;
}

}  // namespace

int write_deck_command(const Options& options) {
  const std::string& study_name = options.write_deck_study;
  if (options.files.size() != 1 || !options.check_deck.empty() || !options.json_file.empty() ||
      !options.csv_file.empty() || !options.html_file.empty() || !options.xlsx_file.empty() ||
      !options.costs_file.empty()) {
    return refuse("floodeval: --write-deck takes a study and the name of the deck to write, and no other option "
                  "(see 'floodeval --help')");
  }
  const std::string& deck_name = options.files.front();
  if (study_name.empty() || deck_name.empty()) {
    return refuse("floodeval: --write-deck needs the names of a study and of a deck (see 'floodeval --help')");
  }
  const platform::WholeFile file = platform::read_whole_file(study_name);
  if (!file.ok) return refuse("floodeval: cannot read " + study_name + ": " + file.reason);
  const analysis::Study study = analysis::read_study(file.bytes, study_name);
  if (!study.error.empty()) return refuse(study_name + ":" + study.error);
  const analysis::WrittenDeck deck = analysis::write_deck(study.pvopt, study.deck_cases());
  if (deck.fault) return refuse(study_name + ":" + analysis::study_fault_text(study, *deck.fault));
  // Everything is known to be right before the deck is touched.
  if (platform::same_existing_file(study_name, deck_name)) {
    return refuse("floodeval: the deck " + deck_name + " would replace the study it is written from");
  }
  // Written whole: an existing deck stays as it was unless the new one
  // is complete.
  OutputFile out;
  switch (out.create(deck_name)) {
    case OutputFile::Opened::ready: break;
    case OutputFile::Opened::refused: return refuse("floodeval: cannot write " + deck_name);
    case OutputFile::Opened::in_use: return refuse("floodeval: the deck " + deck_name + " is in use by another run");
  }
  out.put(deck.bytes);
  if (!out.close()) return refuse("floodeval: cannot write " + deck_name);
  // What the deck check finds in the values themselves (a frequency that
  // rises, a rate of 3.5), the first few of it.
  const std::vector<analysis::Finding> findings = analysis::check_deck(deck.bytes);
  std::string shown;
  for (std::size_t k = 0; k < findings.size() && k < findings_shown; ++k) {
    shown += analysis::finding_line(deck_name, findings[k]);
  }
  if (findings.size() > findings_shown) {
    shown += "floodeval: the check finds " + std::to_string(findings.size() - findings_shown) + " more in " +
             deck_name + "; 'floodeval --check " + deck_name + "' shows them all\n";
  }
  platform::write_text(platform::standard_error, shown);
  return 0;
}

}  // namespace floodeval::app
