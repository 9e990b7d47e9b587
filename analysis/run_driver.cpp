#include "analysis/run_driver.h"

#include <cstring>
#include <span>

#include "analysis/card_layouts.h"
#include "analysis/case_data.h"
#include "analysis/damage.h"
#include "analysis/economics.h"
#include "analysis/limits.h"
#include "analysis/report_layouts.h"
#include "recordio/file_output.h"
#include "recordio/record_input.h"

namespace floodeval::analysis {
namespace {

using recordio::read_statement;
using recordio::run_of;
using recordio::write_statement;

// Columns 1 to 4 as one 4-byte unit: exactly "END ", upper case, blank.
bool is_end_card(const Word& first) { return std::memcmp(first.data(), "END ", 4) == 0; }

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

}  // namespace

void drive(RunState& run) {
  // The case data live for the whole run; every case reuses them.
  CaseData& c = run.c;
  recordio::UnitTable& units = run.units;
  // R1: option card
  read_statement<cards::option_card>(units, input_unit, c.PVOPT);
  run.note(Stored::option_card);
  for (;;) {
    // R2: title card
    read_statement<cards::title_card>(units, input_unit, std::span(c.TITLE));
    if (is_end_card(c.TITLE[0])) break;
    run.note(Stored::title);
    // R3: count card
    read_statement<cards::count_card>(units, input_unit, c.NPT, c.NLEV);
    check_count_limits(c.NPT, c.NLEV);
    // R4: point cards
    for (int j = 1; j <= c.NPT; ++j) {
      read_statement<cards::point_card>(units, input_unit, c.FREQ(j), c.DMG(j));
      run.note(Stored::point, j);
    }
    // R5: level cards, each clearing its level's sums
    for (int k = 1; k <= c.NLEV; ++k) {
      read_statement<cards::level_card>(units, input_unit, c.YEARS(k));
      c.RESID(k, 1) = 0;
      c.SUMRESID(k) = 0;
      run.note(Stored::level, k);
    }
    compute_damage(c);
    run.note(Stored::damage);
    write_damage_report(units, c);
    if (c.PVOPT != 0) economic_section(run);
    run.note(Stored::case_end);
  }
}

}  // namespace floodeval::analysis
