// The C interface under whatever floating-point modes its caller has set:
// each golden deck's bytes, the JSON of subnormal values, the deck check's
// findings, a written deck and a batch's runs on threads of its own are the
// same, and the caller's modes and flags are as they were when each call
// returns.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "floodeval.h"
#include "tests/file_contents.h"
#include "tests/floating_point_modes.h"
#include "tests/golden_runs.h"

namespace {

using floodeval::testing_files::GoldenRun;
namespace modes_of = floodeval::testing_modes;

using Handle = std::unique_ptr<floodeval_run, decltype(&floodeval_free)>;

std::string output(const Handle& run, unsigned which) {
  size_t size = 0;
  const char* text = floodeval_output(run.get(), which, &size);
  return text == nullptr ? "(none)" : std::string(text, size);
}

// Empty when the call gave the case's bytes; otherwise what differed.
std::string differences(const GoldenRun& golden) {
  const floodeval_options options = {sizeof(floodeval_options), golden.deck_label.c_str(), golden.report_label.c_str(), 0};
  const Handle run(floodeval_run_deck(golden.deck.data(), golden.deck.size(), &options), floodeval_free);
  std::string out;
  if (floodeval_status(run.get()) != golden.status) out += " status " + std::to_string(floodeval_status(run.get()));
  if (output(run, FLOODEVAL_REPORT) != (golden.report_expected ? golden.report : "(none)")) out += " report";
  if (output(run, FLOODEVAL_STDOUT) != golden.standard_output) out += " stdout";
  if (output(run, FLOODEVAL_STDERR) != golden.standard_error) out += " stderr";
  return out.empty() ? out : golden.name + ":" + out;
}

// What the other entries give, and a run's JSON of subnormal values.
std::vector<std::string> other_outputs(const std::string& study, const std::string& checked) {
  const floodeval_options json = {sizeof(floodeval_options), nullptr, nullptr, FLOODEVAL_JSON};
  const std::string deck = modes_of::subnormal_deck;
  const Handle run(floodeval_run_deck(deck.data(), deck.size(), &json), floodeval_free);
  const Handle written(floodeval_write_deck(study.data(), study.size(), "study.json"), floodeval_free);
  const Handle check(floodeval_check_deck(checked.data(), checked.size(), "deck.dat"), floodeval_free);
  // Both decks at once, one of them on this thread.
  const void* decks[] = {deck.data(), checked.data()};
  const size_t sizes[] = {deck.size(), checked.size()};
  const floodeval_options csv = {sizeof(floodeval_options), nullptr, nullptr, FLOODEVAL_JSON | FLOODEVAL_CSV};
  floodeval_run* runs[2] = {};
  const Handle batch(floodeval_run_batch(decks, sizes, nullptr, 2, &csv, 2, runs), floodeval_free);
  const Handle first(runs[0], floodeval_free);
  const Handle second(runs[1], floodeval_free);
  return {output(run, FLOODEVAL_JSON), std::to_string(floodeval_status(written.get())),
          output(written, FLOODEVAL_DECK) + output(written, FLOODEVAL_STDERR),
          std::to_string(floodeval_status(check.get())) + output(check, FLOODEVAL_STDOUT),
          output(first, FLOODEVAL_JSON) + output(second, FLOODEVAL_JSON) + output(batch, FLOODEVAL_CSV)};
}

TEST(CallersFloatingPointModes, ChangeNoOutputOfAnyEntryAndAreGivenBack) {
  const std::vector<GoldenRun> runs = floodeval::testing_files::plain_golden_runs();
  ASSERT_GT(runs.size(), 30u);
  const std::string study = floodeval::testing_files::file_contents(FLOODEVAL_EXAMPLES_DIR "/study.json");
  const std::string checked = floodeval::testing_files::file_contents(FLOODEVAL_EXAMPLES_DIR "/several-cases.dat");
  const std::vector<std::string> expected = other_outputs(study, checked);
  ASSERT_EQ(expected[1], "0") << expected[2];
  const int tried = modes_of::under_each_callers_modes([&](const modes_of::CallerModes& modes) {
    std::string found;
    for (const GoldenRun& golden : runs) {
      const std::string d = differences(golden);
      if (!d.empty()) found += d + "\n";
    }
    EXPECT_EQ(found, "") << modes.name;
    EXPECT_EQ(other_outputs(study, checked), expected) << modes.name;
  });
  EXPECT_GE(tried, 4);
}

}  // namespace
