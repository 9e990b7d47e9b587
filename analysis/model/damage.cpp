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

// Every operand here is a loaded single, the constant 0.01 or what two of
// them make (a sum, a difference, a product, a half), all below 2^260 in
// magnitude: no sum, difference or product can leave the extended range
// or meet a NaN, and the divisor is 2. So these operations are taken
// without their tests, which could not fire; the faults of the section are
// its stores' and the threshold's division by a return period of 0.
void compute_damage(CaseData& c, DamageStep& at) {
  using runtime::add_in_range;
  using runtime::div_in_range;
  using runtime::mul_in_range;
  using runtime::sub_in_range;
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
    c.AVGDMG(j) = store_single(div_in_range(add_in_range(load(c.DMG(j - 1)), load(c.DMG(j))), two));
    extended d = mul_in_range(sub_in_range(load(c.FREQ(j - 1)), load(c.FREQ(j))), hundredth);
    c.DISFREQ(j) = store_single(d);
    // The unrounded d times the stored average.
    extended b = mul_in_range(d, load(c.AVGDMG(j)));
    c.BEFORE(j) = store_single(b);
    // SUMBEFORE sums the unrounded products; SUMRESID below sums the
    // stored ones, so a level that removes nothing may still show a
    // last-bit reduction.
    c.SUMBEFORE = store_single(add_in_range(b, load(c.SUMBEFORE)));
    const float before = c.BEFORE(j);
    for (int k = 1; k <= c.NLEV; ++k) {
      at.level = k;
      // The threshold depends on the level alone: formed at the first
      // interval, where a return period of 0 faults, and the same stored
      // value at every later one.
      if (j == 2) c.THRESH(k) = level_threshold(c.YEARS(k));
      if (removes_interval(c.THRESH(k), c.FREQ(j))) {
        c.RESID(k, j) = 0;
        // The stored sum plus +0 is the sum itself, except that -0 becomes
        // +0: a single's addition gives that, and its store cannot fault.
        c.SUMRESID(k) = c.SUMRESID(k) + 0.0f;
      } else {
        c.RESID(k, j) = before;
        c.SUMRESID(k) = store_single(add_in_range(load(before), load(c.SUMRESID(k))));
      }
    }
  }
  at.interval = 0;
  for (int k = 1; k <= c.NLEV; ++k) {
    at.level = k;
    c.REDPV(k) = store_single(sub_in_range(load(c.SUMBEFORE), load(c.SUMRESID(k))));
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
