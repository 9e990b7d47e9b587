#include "analysis/model/economics.h"

#include "analysis/model/report_layouts.h"
#include "recordio/file_output.h"
#include "runtime/certified_powers.h"

namespace floodeval::analysis {
namespace {

using recordio::run_of;
using recordio::write_statement;
using runtime::decided_single;
using runtime::enclosed_quotient;
using runtime::enclosed_sum;
using runtime::extended;
using runtime::store_single;

extended load(float v) { return extended::from_single(v); }

// The report's statements, each issued where its items are stored: inline
// at each of the computation's calls, where the item is known.
class ReportSteps {
 public:
  explicit ReportSteps(RunState& run) : run_(run) {}
  [[gnu::always_inline]] void stored(const CaseData& c, Stored item, std::int32_t index);

 private:
  RunState& run_;
  // The report's record for the year rows, when it is ready after the
  // header and no one follows the stored items: nothing between the rows
  // then begins another statement, and each row goes straight in.
  recordio::UnitRecord* rows_ = nullptr;
};

inline void ReportSteps::stored(const CaseData& c, Stored item, std::int32_t index) {
  // W12: year row
  if (item == Stored::year && rows_ != nullptr) [[likely]] {
    recordio::write_to_ready<layouts::year_row>(*rows_, index, c.GROW(index), c.DISC(index), c.RATIO(index));
    return;
  }
  recordio::UnitTable& units = run_.units;
  run_.note(item, index);
  switch (item) {
    case Stored::crf:
      // W10: economic block
      write_statement<layouts::economic_block>(units, report_unit, c.G, c.I, c.N);
      // W11: year header
      write_statement<layouts::year_header>(units, report_unit);
      rows_ = run_.observer == nullptr ? units.ready_for_write(report_unit) : nullptr;
      break;
    case Stored::year:
      write_statement<layouts::year_row>(units, report_unit, index, c.GROW(index), c.DISC(index), c.RATIO(index));
      break;
    case Stored::ratio_sum:
      // W13: ratio sum block
      write_statement<layouts::ratio_sum_block>(units, report_unit, c.SUMRATIO);
      break;
    case Stored::alpha:
      // W14: alpha block
      write_statement<layouts::alpha_block>(units, report_unit, c.ALPHA);
      break;
    case Stored::total_value:
      // W15: the reduction line again
      write_statement<layouts::reduction_line>(units, report_unit, run_of(c.REDPV.first(), c.level_count()));
      // W16: total-value line
      write_statement<layouts::total_value_line>(units, report_unit, run_of(c.REDTV.first(), c.level_count()));
      break;
    default: break;
  }
}

template <class Steps>
void economics(CaseData& c, Steps& steps, EconomicProgress& at, PowerRoute route, runtime::PowerCounts* counts) {
  runtime::PowerCounts uncounted;
  runtime::PowerCounts& counted = counts != nullptr ? *counts : uncounted;
  const bool certified = route == PowerRoute::certified;
  const extended one = load(1.0f);
  const extended i = load(c.I);
  // I + I / ((1 + I)**N - 1) in exactly this form; only the sum is
  // rounded. The power is used at full precision.
  at = {EconomicStep::crf, 0, 0};
  // Each power is formed afresh from its base, never from the previous
  // year's factor; the series of a base only holds what its powers share.
  // Each stored single is decided from the enclosures of the same steps
  // where they leave one possible, and comes from the steps themselves
  // elsewhere.
  runtime::CertifiedPowers discount_powers(one + i, certified, counted);
  const double rate = c.I;
  const runtime::Enclosure factor =
      enclosed_sum(enclosed_quotient(rate, enclosed_sum(discount_powers.enclosure(c.N), -1.0)), rate);
  if (!decided_single(factor, c.CRF)) {
    extended p = discount_powers.power(c.N);
    c.CRF = store_single(i / (p - one) + i);
  }
  c.SUMRATIO = 0;
  steps.stored(c, Stored::crf, 0);

  runtime::CertifiedPowers growth_powers(one + load(c.G), certified, counted);
  runtime::CertifiedYears years(growth_powers, discount_powers, c.N);
  for (std::int32_t n = 1; n <= c.N; ++n) {
    at.year = n;
    // The year's singles from the enclosures where they decide them: then
    // none of those steps can fault.
    float grow = 0;
    if (!years.next(grow)) {
      at.step = EconomicStep::growth;
      grow = store_single(growth_powers.power(n));
    }
    c.GROW(n) = grow;
    runtime::YearSingles decided;
    if (years.rest(grow, c.SUMRATIO, decided)) {
      c.DISC(n) = decided.discount;
      c.RATIO(n) = decided.ratio;
      c.SUMRATIO = decided.sum;
      at.step = EconomicStep::ratio_sum;
    } else {
      at.step = EconomicStep::discount;
      extended discount = discount_powers.power(n);
      c.DISC(n) = store_single(discount);
      // The stored growth factor over the unrounded discount power.
      at.step = EconomicStep::ratio;
      extended ratio = load(c.GROW(n)) / discount;
      c.RATIO(n) = store_single(ratio);
      at.step = EconomicStep::ratio_sum;
      c.SUMRATIO = store_single(ratio + load(c.SUMRATIO));
    }
    steps.stored(c, Stored::year, n);
  }

  steps.stored(c, Stored::ratio_sum, 0);
  at.step = EconomicStep::alpha;
  c.ALPHA = store_single(load(c.CRF) * load(c.SUMRATIO));
  steps.stored(c, Stored::alpha, 0);
  at.step = EconomicStep::total_value;
  for (int k = 1; k <= c.NLEV; ++k) {
    at.level = k;
    c.REDTV(k) = store_single(load(c.REDPV(k)) * load(c.ALPHA));
  }
  steps.stored(c, Stored::total_value, 0);
}

}  // namespace

void compute_economics(CaseData& c, EconomicSteps& steps, EconomicProgress& at, PowerRoute route,
                       runtime::PowerCounts* counts) {
  economics(c, steps, at, route, counts);
}
void compute_economics(CaseData& c, EconomicReport report, EconomicProgress& at) {
  ReportSteps steps(report.run);
  economics(c, steps, at, PowerRoute::certified, nullptr);
}

}  // namespace floodeval::analysis
