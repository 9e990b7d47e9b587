// Microbenchmarks of the per-field and per-record paths of a run: the
// numeric field reader with the real conversion, Fw.d and Iw editing by
// each route, whole report statements from their output plans and by
// the format walk, and the power operation of the economic section.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "analysis/model/report_layouts.h"
#include "recordio/format_walk.h"
#include "recordio/input_editing.h"
#include "recordio/output_editing.h"
#include "recordio/output_editing_fields.h"
#include "runtime/power.h"

namespace {

using namespace floodeval::recordio;
namespace layouts = floodeval::analysis::layouts;

// Characters of one card, as the unit's buffer hands them out.
struct TextSource {
  const char* at;
  int peek() const { return static_cast<unsigned char>(*at); }
  void advance() { ++at; }
};

// Point-card fields as the deck generator punches them.
const char* const point_fields[] = {
    "     42.69", "      1.69", "     26.35", "      5.13", "     13.79", "     10.80",
    "      7.97", "     20.37", "      3.05", "     21.19", "      0.61", "     35.99",
    "      0.26", "     47.36", "       150", "      0.03",
};

void BM_PointCardField(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* text : point_fields) {
      TextSource source{text};
      const NumericField field = read_numeric_field(source, 10);
      float v = real_conversion(field.view(), 2);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(point_fields)));
}
BENCHMARK(BM_PointCardField);

// Values of the size a report shows: damages and frequencies up to a few
// hundred, small discrete frequencies, exact zeros, some negatives.
std::vector<float> report_values() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> large(0.0f, 200.0f);
  std::uniform_real_distribution<float> small(0.0f, 0.2f);
  std::vector<float> v;
  for (int i = 0; i < 1024; ++i) {
    switch (i % 8) {
      case 0: v.push_back(0.0f); break;
      case 1: v.push_back(-small(rng)); break;
      case 2:
      case 3: v.push_back(small(rng)); break;
      default: v.push_back(large(rng)); break;
    }
  }
  return v;
}

template <void (*Edit)(float, int, int, char*)>
void fixed_field(benchmark::State& state, int w, int d) {
  const std::vector<float> values = report_values();
  char out[16];
  for (auto _ : state) {
    for (float v : values) {
      Edit(v, w, d, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_FixedF9_4(benchmark::State& state) { fixed_field<edit_fixed>(state, 9, 4); }
BENCHMARK(BM_FixedF9_4);
void BM_FixedF10_2(benchmark::State& state) { fixed_field<edit_fixed>(state, 10, 2); }
BENCHMARK(BM_FixedF10_2);
// The other routes of the same field, for comparison: digit by digit
// from the units, and from the digit string.
void BM_FixedF9_4Units(benchmark::State& state) { fixed_field<edit_fixed_units>(state, 9, 4); }
BENCHMARK(BM_FixedF9_4Units);
void BM_FixedF9_4DigitString(benchmark::State& state) { fixed_field<edit_fixed_general>(state, 9, 4); }
BENCHMARK(BM_FixedF9_4DigitString);
// The output plan's editor for F9.4, the width and decimals constants.
void plan_f9_4(float v, int w, int d, char* out) {
  static constexpr FieldEditor edit = fixed_editor(9, 4);
  edit(reinterpret_cast<const char*>(&v), w, d, out);
}
void BM_FixedF9_4PlanEditor(benchmark::State& state) { fixed_field<plan_f9_4>(state, 9, 4); }
BENCHMARK(BM_FixedF9_4PlanEditor);

void BM_IntegerI5(benchmark::State& state) {
  char out[16];
  for (auto _ : state) {
    for (std::int32_t v = -8; v < 1016; ++v) {
      edit_integer(v, 5, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_IntegerI5);

// Emit of a statement: the record goes nowhere, only its length is kept.
struct CountingEmit {
  std::int64_t bytes = 0;
  void operator()(const char*, int length) { bytes += length; }
};

// W7 with three levels: eight fields in one record of 89 columns, from
// the layout's output plan as a write statement forms it, or walked.
template <bool walked>
void interval_rows(benchmark::State& state) {
  const std::vector<float> v = report_values();
  CountingEmit emit;
  std::size_t at = 0;
  for (auto _ : state) {
    const float* row = &v[at];
    const ListEntry list[] = {value(row[0]), value(row[1]), value(row[2]), value(row[3]), value(row[4]),
                              values(row + 5, 3)};
    if constexpr (walked) {
      (void)form_walked_records(layouts::interval_row, list, emit);
    } else {
      (void)form_output_records(layouts::interval_row, list, emit);
    }
    at = (at + 8) % (v.size() - 8);
  }
  benchmark::DoNotOptimize(emit.bytes);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(emit.bytes);
}
void BM_IntervalRowStatement(benchmark::State& state) { interval_rows<false>(state); }
BENCHMARK(BM_IntervalRowStatement);
void BM_IntervalRowWalked(benchmark::State& state) { interval_rows<true>(state); }
BENCHMARK(BM_IntervalRowWalked);

// W12: a year row, an I2 and three F10.4 fields.
void BM_YearRowStatement(benchmark::State& state) {
  const std::vector<float> v = report_values();
  CountingEmit emit;
  std::size_t at = 0;
  std::int32_t n = 1;
  for (auto _ : state) {
    const float* row = &v[at];
    (void)form_output_records(layouts::year_row, {value(n), value(row[0]), value(row[1]), value(row[2])}, emit);
    at = (at + 3) % (v.size() - 3);
    n = n % 80 + 1;
  }
  benchmark::DoNotOptimize(emit.bytes);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(emit.bytes);
}
BENCHMARK(BM_YearRowStatement);

// (1 + rate)**n as the year rows ask for it: rates as decks give them, to
// four decimals, and n running through a 30-year life.
void BM_PowerOperation(benchmark::State& state) {
  using floodeval::runtime::extended;
  std::vector<extended> bases;
  std::mt19937 random(1);
  std::uniform_int_distribution<int> basis_points(0, 1000);
  for (int k = 0; k < 256; ++k) {
    const float rate = static_cast<float>(basis_points(random)) / 10000.0f;
    bases.push_back(extended::from_integer(1) + extended::from_single(rate));
  }
  std::size_t at = 0;
  std::int32_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(floodeval::runtime::power_operation(bases[at], n));
    at = (at + 1) % bases.size();
    n = n % 30 + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PowerOperation);

}  // namespace

BENCHMARK_MAIN();
