// The check against the run itself: example decks with a few bytes
// changed, put in, or taken out (now and then a block of NUL or Ctrl-Z
// bytes), each run in memory and checked. Where the run ends with an error
// of the deck's own (a field, the end of the file, a limit, the
// arithmetic), the check reports that error by its number; where the run
// reaches its END card, the check reports no error.
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "analysis/check/deck_check.h"
#include "analysis/model/run.h"
#include "tests/file_contents.h"
#include "tests/run_reports.h"

namespace fs = std::filesystem;

namespace {

using floodeval::testing_files::deck_error_number;
using floodeval::testing_files::file_contents;

// The run's standard error and exit status, the deck and report in memory.
std::pair<std::string, int> run(const std::string& deck) {
  floodeval::analysis::RunRequest request;
  request.deck_bytes = deck;
  request.deck_label = "deck.dat";
  request.report_in_memory = true;
  const floodeval::analysis::RunResult result = floodeval::analysis::run_deck(request);
  return {result.standard_error, result.status};
}

TEST(CheckAgreesWithRun, OnChangedExampleDecks) {
  std::vector<std::string> bases;
  for (const char* name : {"example.dat", "several-cases.dat", "damage-only.dat"}) {
    bases.push_back(file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / name));
    ASSERT_FALSE(bases.back().empty()) << name;
  }
  const std::string bytes = "0123456789 .,+-EeD#\t\r\nAZaz\x1a\xc3";
  std::mt19937 random(20261220);
  int failed_runs = 0;
  int ended_early = 0;
  constexpr int rounds = 20000;
  for (int round = 0; round < rounds; ++round) {
    std::string deck = bases[random() % bases.size()];
    for (unsigned change = 0, changes = 1 + random() % 4; change < changes; ++change) {
      const std::size_t at = random() % (deck.size() + 1);
      const char byte = bytes[random() % bytes.size()];
      switch (random() % 31) {
        case 0: deck.insert(at, 1024 + random() % 64, random() % 2 == 0 ? '\0' : '\x1a'); break;
        default:
          switch (random() % 3) {
            case 0: if (at < deck.size()) deck[at] = byte; break;
            case 1: deck.insert(at, 1, byte); break;
            default: if (at < deck.size()) deck.erase(at, 1); break;
          }
      }
    }
    const auto [stderr_text, status] = run(deck);
    std::string errors;
    for (const auto& f : floodeval::analysis::check_deck(deck)) {
      if (f.severity == floodeval::analysis::Severity::error) errors += floodeval::analysis::finding_line("deck.dat", f);
    }
    if (const std::string number = deck_error_number(stderr_text); !number.empty()) {
      ++failed_runs;
      if (errors.find("only NUL and Ctrl-Z bytes") != std::string::npos) ++ended_early;
      EXPECT_NE(errors.find(number), std::string::npos) << "the run gave " << number << " on\n" << deck << "\n" << errors;
    } else {
      EXPECT_EQ(status, 0) << stderr_text << "\n" << deck;
      EXPECT_EQ(errors, "") << deck;
    }
  }
  // Both kinds of deck came up, and decks cut by a block of NUL or
  // Ctrl-Z bytes among them.
  EXPECT_GT(failed_runs, rounds / 10);
  EXPECT_LT(failed_runs, rounds * 9 / 10);
  EXPECT_GT(ended_early, 10);
}

}  // namespace
