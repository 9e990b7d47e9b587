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
};

inline void ReportSteps::stored(const CaseData& c, Stored item, std::int32_t index) {
  recordio::UnitTable& units = run_.units;
  run_.note(item, index);
  switch (item) {
    case Stored::crf:
      // W10: economic block
      write_statement<layouts::economic_block>(units, report_unit, c.G, c.I, c.N);
      // W11: year header
      write_statement<layouts::year_header>(units, report_unit);
      break;
    case Stored::year:
      // W12: year row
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
  for (std::int32_t n = 1; n <= c.N; ++n) {
    at.year = n;
    at.step = EconomicStep::growth;
    if (!decided_single(growth_powers.next(), c.GROW(n))) c.GROW(n) = store_single(growth_powers.power(n));
    at.step = EconomicStep::discount;
    // The year's other steps on the discount power's enclosure: where it
    // decides all three singles, none of the steps can fault.
    const runtime::Enclosure discount_enclosure = discount_powers.next();
    const runtime::Enclosure ratio_enclosure = enclosed_quotient(c.GROW(n), discount_enclosure);
    float disc = 0;
    float ratio_single = 0;
    float sum = 0;
    if (decided_single(discount_enclosure, disc) && decided_single(ratio_enclosure, ratio_single) &&
        decided_single(enclosed_sum(ratio_enclosure, c.SUMRATIO), sum)) {
      c.DISC(n) = disc;
      c.RATIO(n) = ratio_single;
      c.SUMRATIO = sum;
      at.step = EconomicStep::ratio_sum;
    } else {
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
