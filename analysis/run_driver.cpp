#include "analysis/run_driver.h"

#include <utility>

#include "analysis/card_walk.h"
#include "analysis/report_layouts.h"
#include "recordio/file_output.h"
#include "recordio/record_input.h"

namespace floodeval::analysis {
namespace {

using recordio::read_statement;
using recordio::run_of;
using recordio::write_statement;

void write_damage_report(recordio::UnitTable& units, const CaseData& c) {
  const std::int32_t levels = c.level_count();
  // W1: title block
  write_statement<layouts::title_block>(units, report_unit, run_of(c.TITLE.data(), 20));
  // W2: level header, two statements
  write_statement<layouts::level_header_1>(units, report_unit, run_of(c.YEARS.first(), levels));
  write_statement<layouts::level_header_2>(units, report_unit);
  // W3, W4, W5: rule, units, rule
  write_statement<layouts::rule_line>(units, report_unit);
  write_statement<layouts::units_line>(units, report_unit);
  write_statement<layouts::rule_line>(units, report_unit);
  // W6: spacer
  write_statement<layouts::spacer>(units, report_unit);
  // W7: interval rows
  for (int j = 1; j <= c.NPT; ++j) {
    write_statement<layouts::interval_row>(units, report_unit, c.FREQ(j), c.DMG(j), c.AVGDMG(j), c.DISFREQ(j),
                     c.BEFORE(j), run_of(c.RESID_run(j), levels));
  }
  // W8: sum line
  write_statement<layouts::sum_line>(units, report_unit, c.SUMBEFORE, run_of(c.SUMRESID.first(), levels));
  // W9: reduction line
  write_statement<layouts::reduction_line>(units, report_unit, run_of(c.REDPV.first(), levels));
}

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
