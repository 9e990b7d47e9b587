#include "analysis/model/run_driver.h"

#include <utility>

#include "analysis/model/card_walk.h"
#include "analysis/model/damage.h"
#include "recordio/file_output.h"
#include "recordio/record_input.h"

namespace floodeval::analysis {
namespace {

using recordio::read_statement;
using recordio::run_of;
using recordio::write_statement;

// The run's reader of cards: each card by its compiled read statement, the
// damage report once the damage is stored, the economic section as its
// items are; every step that fails ends the run.
class RunCards {
 public:
  explicit RunCards(RunState& run) : run_(run) {}

  template <cards::Card card, class... Places>
  [[gnu::always_inline]] void read(int, Places&&... places) {
    read_statement<cards::Layout<card>::program>(run_.units, input_unit, std::forward<Places>(places)...);
  }

  [[gnu::always_inline]] void stored(Stored item, int index) {
    run_.note(item, index);
    if (item == Stored::damage) write_damage_report(run_.units, run_.c);
  }

  template <class Step>
  [[gnu::always_inline]] bool attempt(WalkStep, const WalkProgress&, Step&& step) {
    step();
    return true;
  }

  EconomicReport economic_steps() { return {run_}; }

 private:
  RunState& run_;
};

}  // namespace

void drive(RunState& run) {
  // The case data live for the whole run; every case reuses them.
  RunCards cards(run);
  walk_cards(cards, run.c);
}

}  // namespace floodeval::analysis
