#include "analysis/economics.h"

#include "analysis/card_layouts.h"
#include "analysis/limits.h"
#include "analysis/report_layouts.h"
#include "recordio/statements.h"
#include "runtime/power.h"

namespace floodeval::analysis {
namespace {

using recordio::place;
using recordio::value;
using recordio::values;
using recordio::write_statement;
using runtime::extended;
using runtime::power_operation;
using runtime::store_single;

extended load(float v) { return extended::from_single(v); }

}  // namespace

void economic_section(RunState& run) {
  CaseData& c = run.c;
  recordio::UnitTable& units = run.units;
  // R6: economic card
  recordio::read_statement(units, input_unit, cards::economic_card, {place(c.G), place(c.I), place(c.N)});
  run.note(Stored::economic_card);
  check_year_limit(c.N);

  const extended one = load(1.0f);
  const extended i = load(c.I);
  // I + I / ((1 + I)**N - 1) in exactly this form; only the sum is
  // rounded. The power is used at full precision.
  extended p = power_operation(one + i, c.N);
  c.CRF = store_single(i / (p - one) + i);
  c.SUMRATIO = 0;
  run.note(Stored::crf);

  // W10: economic block
  write_statement(units, report_unit, layouts::economic_block, {value(c.G), value(c.I), value(c.N)});
  // W11: year header
  write_statement(units, report_unit, layouts::year_header, {});

  for (std::int32_t n = 1; n <= c.N; ++n) {
    // Each year's powers are formed afresh from the base, never from the
    // previous year's factor.
    c.GROW(n) = store_single(power_operation(one + load(c.G), n));
    extended discount = power_operation(one + i, n);
    c.DISC(n) = store_single(discount);
    // The stored growth factor over the unrounded discount power.
    extended ratio = load(c.GROW(n)) / discount;
    c.RATIO(n) = store_single(ratio);
    c.SUMRATIO = store_single(ratio + load(c.SUMRATIO));
    run.note(Stored::year, n);
    // W12: year row
    write_statement(units, report_unit, layouts::year_row,
                    {value(n), value(c.GROW(n)), value(c.DISC(n)), value(c.RATIO(n))});
  }

  run.note(Stored::ratio_sum);
  // W13: ratio sum block
  write_statement(units, report_unit, layouts::ratio_sum_block, {value(c.SUMRATIO)});
  c.ALPHA = store_single(load(c.CRF) * load(c.SUMRATIO));
  run.note(Stored::alpha);
  // W14: alpha block
  write_statement(units, report_unit, layouts::alpha_block, {value(c.ALPHA)});
  for (int k = 1; k <= c.NLEV; ++k) c.REDTV(k) = store_single(load(c.REDPV(k)) * load(c.ALPHA));
  run.note(Stored::total_value);
  // W15: the reduction line again
  write_statement(units, report_unit, layouts::reduction_line, {values(c.REDPV.first(), c.level_count())});
  // W16: total-value line
  write_statement(units, report_unit, layouts::total_value_line, {values(c.REDTV.first(), c.level_count())});
}

}  // namespace floodeval::analysis
