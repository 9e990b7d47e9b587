#include "app/costs_file.h"

#include "app/deck_file.h"
#include "platform/file_system.h"
#include "platform/read_only_file.h"
#include "recordio/file_naming.h"

namespace floodeval::app {

std::string read_costs(const Options& options, analysis::LevelCosts& costs) {
  const std::string& name = options.costs_file;
  const platform::WholeFile file = platform::read_whole_file(name);
  if (!file.ok) return "floodeval: cannot read " + name + ": " + file.reason;
  costs = analysis::LevelCosts::read(file.bytes, name);
  if (!costs.ok()) return name + ":" + costs.error();

  // The deck as the run will take its name: blanks around it dropped.
  std::string deck = options.files.empty() ? std::string() : options.files.front();
  recordio::trim_blanks(deck);
  std::string device = deck;
  const bool named = !deck.empty() && recordio::classify_name(device) == recordio::DeviceTarget::none;
  if (named && !platform::exists(deck)) return {};  // the run reports the missing deck
  if (!named || !platform::names_regular_file(deck)) {
    return "floodeval: --costs needs the deck as an ordinary file named on the command line: its cases are "
           "matched to the costs before the run";
  }
  platform::ReadOnlyFile deck_file = platform::ReadOnlyFile::open(deck);
  if (!deck_file.ok()) return {};  // as a deck that cannot be opened
  DeckFile reader(deck_file);
  costs.match_deck(reader);
  if (!costs.ok()) return name + ":" + costs.error();
  return {};
}

}  // namespace floodeval::app
