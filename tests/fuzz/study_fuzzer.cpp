// Fuzzes the study readers and the deck writer: any bytes as the study.
// A study is read or refused with a line; a study read is written or
// refused with a fault; a deck written ends at its END card, and the deck
// check finds nothing wrong with the form of any of its cards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/check/deck_check.h"
#include "analysis/decks/deck_writer.h"
#include "analysis/decks/study_reader.h"

namespace {

bool form_finding(const std::string& message) {
  for (std::string_view form : {"is not a number", "is not a whole number", "goes on in column", "outside every field",
                                "without a decimal point", "blanks inside a field", "ends the card's fields"}) {
    if (message.find(form) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An ending raised out of the readers, the writer or the check is a
  // finding of the fuzzer's.
  using namespace floodeval::analysis;
  const Study study = read_study(std::string_view(reinterpret_cast<const char*>(data), size), "study");
  if (!study.error.empty()) {
    if (study.error[0] < '1' || study.error[0] > '9' || !study.cases.empty()) std::abort();
    return 0;
  }
  const WrittenDeck deck = write_deck(study.pvopt, study.deck_cases());
  if (deck.fault) {
    if (study_fault_text(study, *deck.fault).empty() || !deck.bytes.empty()) std::abort();
    return 0;
  }
  if (!deck.bytes.ends_with("\nEND\n")) std::abort();
  for (const Finding& f : check_deck(deck.bytes)) {
    if (form_finding(f.message)) std::abort();
  }
  return 0;
}
