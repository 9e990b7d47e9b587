// The trapezoid rule in steps between points; a level removes or leaves
// each step whole, judged by the frequency at its rarer end.
#include "analysis/model/damage.h"

#include "analysis/model/report_layouts.h"
#include "analysis/model/run_state.h"
#include "recordio/file_output.h"
#include "runtime/extended.h"
#include "runtime/library_compat.h"

namespace floodeval::analysis {
namespace {

using recordio::run_of;
using recordio::write_statement;
using runtime::extended;
using runtime::store_single;

extended load(float v) { return extended::from_single(v); }

}  // namespace

void compute_damage(CaseData& c, DamageStep& at) {
  const extended two = load(2.0f);
  // The single nearest 0.01, not 1/100: a multiplication by it is what
  // turns percent into a fraction.
  const extended hundredth = load(compat::bit_cast<float>(0x3C23D70Au));

  c.SUMBEFORE = 0;
  c.AVGDMG(1) = 0;
  c.DISFREQ(1) = 0;
  c.BEFORE(1) = 0;
  for (int j = 2; j <= c.NPT; ++j) {
    at = {j, 0};
    c.AVGDMG(j) = store_single((load(c.DMG(j - 1)) + load(c.DMG(j))) / two);
    extended d = (load(c.FREQ(j - 1)) - load(c.FREQ(j))) * hundredth;
    c.DISFREQ(j) = store_single(d);
    // The unrounded d times the stored average.
    extended b = d * load(c.AVGDMG(j));
    c.BEFORE(j) = store_single(b);
    // SUMBEFORE sums the unrounded products; SUMRESID below sums the
    // stored ones, so a level that removes nothing may still show a
    // last-bit reduction.
    c.SUMBEFORE = store_single(b + load(c.SUMBEFORE));
    for (int k = 1; k <= c.NLEV; ++k) {
      at.level = k;
      c.THRESH(k) = level_threshold(c.YEARS(k));
      c.RESID(k, j) = c.BEFORE(j);
      if (removes_interval(c.THRESH(k), c.FREQ(j))) c.RESID(k, j) = 0;
      c.SUMRESID(k) = store_single(load(c.RESID(k, j)) + load(c.SUMRESID(k)));
    }
  }
  at.interval = 0;
  for (int k = 1; k <= c.NLEV; ++k) {
    at.level = k;
    c.REDPV(k) = store_single(load(c.SUMBEFORE) - load(c.SUMRESID(k)));
  }
}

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

}  // namespace floodeval::analysis
