#include "analysis/model/run_driver.h"

#include <utility>

#include "analysis/model/card_walk.h"
#include "analysis/model/damage.h"
#include "recordio/file_output.h"
#include "recordio/record_input.h"

namespace floodeval::analysis {
namespace {

using recordio::run_of;
using recordio::write_statement;

// The run's reader of cards: each card by its compiled read statement, the
// damage report once the damage is stored, the economic section as its
// items are; every step that fails ends the run.
class RunCards {
 public:
  explicit RunCards(RunState& run) : run_(run) {}

  // A card read right after another, with only the observer's note of the
  // title, a point or a level between them, goes on with the input unit as
  // the card before left it; any other step may write the report, and the
  // next card begins its statement anew.
  template <cards::Card card, class... Places>
  [[gnu::always_inline]] void read(int, Places&&... places) {
    if (reading_ == nullptr) reading_ = &run_.units.begin_statement(input_unit, recordio::Direction::read);
    recordio::read_begun_statement<cards::Layout<card>::program>(run_.units, input_unit, *reading_,
                                                                std::forward<Places>(places)...);
  }

  [[gnu::always_inline]] void stored(Stored item, int index) {
    if (item != Stored::title && item != Stored::point && item != Stored::level) reading_ = nullptr;
    run_.note(item, index);
    if (item == Stored::damage) write_damage_report(run_.units, run_.c);
  }

  // Only the economic section writes as it goes; the limits and the damage
  // computation touch no unit, so the cards after them go on with the
  // input unit as it stands.
  template <class Step>
  [[gnu::always_inline]] bool attempt(WalkStep kind, const WalkProgress&, Step&& step) {
    if (kind == WalkStep::economics) reading_ = nullptr;
    step();
    return true;
  }

  EconomicReport economic_steps() {
    reading_ = nullptr;
    return {run_};
  }

 private:
  RunState& run_;
  // The input unit's record while cards follow one another, else null.
  recordio::UnitRecord* reading_ = nullptr;
};

}  // namespace

void drive(RunState& run) {
  // The case data live for the whole run; every case reuses them.
  RunCards cards(run);
  walk_cards(cards, run.c);
}

}  // namespace floodeval::analysis
