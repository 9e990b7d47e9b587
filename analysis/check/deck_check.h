// A deck read as a run reads it, card by card with the same layouts, the
// same field editing and the same limits, but without connecting a unit
// or writing a report: every mistake found is kept, with its line and
// column, instead of ending the run at the first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/unit_table.h"

namespace floodeval::analysis {

// A note tells what the check took a card's form to mean, where the run
// reads it as meant; it asks for no change.
enum class Severity { note, warning, error };

struct Finding {
  int line = 0;    // the card's line in the file, from 1
  int column = 0;  // the first column concerned, from 1
  Severity severity = Severity::warning;
  std::string message;
};

// Each finding is handed out as soon as nothing read later can come
// before it: case by case, in the order of its line and column.
using FindingSink = std::function<void(const Finding&)>;

// A case as the check read it, handed out once its level cards and its
// economic card (when the deck has the economic section) have been read:
// for tables matched to the deck's cases, such as the levels' costs.
struct CaseRead {
  int number = 0;  // from 1
  std::vector<std::int32_t> years;
  bool economic_section = false;  // PVOPT is not 0
  bool economic_card = false;     // and the case's card was read
};
using CaseSink = std::function<void(const CaseRead&)>;

// Everything found in the deck, read from `deck` block by block as a unit
// reads its file: no more of it is held than one case. Errors are what
// would end a run (its report number is named); warnings are what a run
// reads without complaint but most likely not as meant. `cases`, when
// given, gets each case read.
void check_deck(recordio::DeckReader& deck, const FindingSink& found, const CaseSink& cases = nullptr);

// How the check takes its cards and the economic section: a card whose
// fields stand plain in their columns read straight from them, and the
// section's steps left out where ranges show they cannot fault, as every
// check does; or each card by its layout's walk and every section
// computed, for the tests that hold the two routes apart. Both give the
// same findings.
enum class CheckRoute { shortcuts, full };

// The same for a deck in memory, the findings in their order.
std::vector<Finding> check_deck(std::string_view deck, CheckRoute route = CheckRoute::shortcuts);

// "error", "warning" or "note".
std::string_view severity_name(Severity severity);

// Errors and warnings make the check's status 1; notes leave it 0.
bool affects_status(const Finding& finding);

// "DECK:LINE:COLUMN: error: MESSAGE" (or "warning:", "note:") and a line
// feed.
std::string finding_line(std::string_view deck_name, const Finding& finding);
// The same line added to `out`.
void append_finding_line(std::string& out, std::string_view deck_name, const Finding& finding);

}  // namespace floodeval::analysis
