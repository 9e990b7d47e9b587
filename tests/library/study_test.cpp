// Decks written from typed values through the shared library: a run's
// own tables written back give its report again and the deck its JSON
// gives; each value is the single nearest to it, a value no card can
// hold is a fault naming its case, card and field; a study the library
// cannot read is refused with the reason. And the option card's value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "floodeval.h"
#include "tests/file_contents.h"

namespace {

namespace fs = std::filesystem;
using floodeval::testing_files::file_contents;

using RunHandle = std::unique_ptr<floodeval_run, decltype(&floodeval_free)>;

// Writes decks from arrays of typed values, runs them and compares the results with golden decks,
// exact singles or expected fault messages. The main path is a circle: run_deck runs a deck,
// inputs_of gathers its inputs from the run's tables into a Values, and Values::write hands them
// back to the library as a study that yields a deck again. The other tests fill a Values or a bare
// floodeval_study by hand to reach limits and refusals. Runs that are to be read back need
// FLOODEVAL_TABLES, and inputs_of needs FLOODEVAL_TITLES as well.
RunHandle run_deck(const std::string& deck, unsigned outputs) {
  floodeval_options options = FLOODEVAL_OPTIONS_INIT;
  options.outputs = outputs;
  return RunHandle(floodeval_run_deck(deck.data(), deck.size(), &options), floodeval_free);
}

// Gives an empty string both for an output that is absent and for one that is empty. Tests that
// care about the difference call floodeval_output and compare with nullptr.
std::string output(const RunHandle& run, unsigned which) {
  std::size_t size = 0;
  const char* bytes = floodeval_output(run.get(), which, &size);
  return bytes != nullptr ? std::string(bytes, size) : std::string();
}

// Finds a column by name without looking at its type, so the caller's cast must match what the
// table holds. A missing column fails the test without stopping it and returns null.
const void* column(const RunHandle& run, int table, const char* name, std::size_t& rows) {
  const floodeval_column* columns = nullptr;
  std::size_t count = 0;
  // Sets rows before the search, so the caller gets the table's row count even when the column is
  // not found.
  rows = floodeval_table(run.get(), table, &columns, &count);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(columns[i].name, name) == 0) return columns[i].values;
  }
  ADD_FAILURE() << "no column " << name;
  return nullptr;
}

// A study's arrays, kept together.
struct Values {
  long long pvopt = 0;
  std::vector<std::string> titles;
  // One entry per case. These counts are what divides the flat arrays of points and levels into
  // cases.
  std::vector<std::size_t> npt, nlev;
  // freq and dmg hold the points of all cases end to end, while g and i have one entry per case.
  std::vector<double> freq, dmg, g, i;
  // years holds the levels of all cases end to end, while n has one entry per case.
  std::vector<long long> years, n;
  // Bytes rather than bool, because vector<bool> has no plain array to point the study at.
  std::vector<unsigned char> economics;

  // Appends one case to every array at once, which keeps their lengths in step. Two points in the
  // first case and one in the second give npt {2, 1} and three entries in freq and dmg.
  void add_case(std::string title, std::vector<std::pair<double, double>> points, std::vector<long long> levels,
                bool with_economics = false, double eg = 0, double ei = 0, long long en = 0) {
    titles.push_back(std::move(title));
    npt.push_back(points.size());
    for (auto [f, d] : points) {
      freq.push_back(f);
      dmg.push_back(d);
    }
    nlev.push_back(levels.size());
    years.insert(years.end(), levels.begin(), levels.end());
    economics.push_back(with_economics ? 1 : 0);
    // Pushed even for a case without economics, so that index k stays case k in g, i and n.
    g.push_back(eg);
    i.push_back(ei);
    n.push_back(en);
  }

  // Points a study at this object's own arrays and has the library write it. The caller must keep
  // the arrays consistent, as only the number of titles sets the number of cases.
  RunHandle write() {
    // Rebuilt on every call, since the titles may have been added to or moved since the last one.
    title_pointers.clear();
    title_sizes.clear();
    for (const std::string& t : titles) {
      title_pointers.push_back(t.data());
      title_sizes.push_back(t.size());
    }
    floodeval_study s = FLOODEVAL_STUDY_INIT;
    s.pvopt = pvopt;
    s.cases = titles.size();
    s.titles = title_pointers.data();
    // With the sizes given, a title's length does not depend on a NUL, so control characters
    // inside it reach the library.
    s.title_sizes = title_sizes.data();
    s.npt = npt.data();
    s.freq = freq.data();
    s.dmg = dmg.data();
    s.nlev = nlev.data();
    s.years = years.data();
    s.economics = economics.data();
    s.g = g.data();
    s.i = i.data();
    s.n = n.data();
    return RunHandle(floodeval_write_study(&s), floodeval_free);
  }

  // Pointers into titles, good from one write until the titles next change.
  std::vector<const char*> title_pointers;
  std::vector<std::size_t> title_sizes;
};

// The inputs of a run, from its tables.
Values inputs_of(const RunHandle& run) {
  Values v;
  int pvopt = 0;
  // Returns 1 only when the run has the option card's value, which takes a run made with its
  // tables.
  EXPECT_EQ(floodeval_pvopt(run.get(), &pvopt), 1);
  v.pvopt = pvopt;
  std::istringstream titles(output(run, FLOODEVAL_TITLES));
  // One title per line, in case order; the count is checked against the table of cases below.
  for (std::string line; std::getline(titles, line);) v.titles.push_back(line);
  std::size_t cases = 0, points = 0, levels = 0, economic_rows = 0;
  // Called for its row count alone; the column itself is not used.
  column(run, FLOODEVAL_CASES, "case", cases);
  const auto* point_case = static_cast<const std::int32_t*>(column(run, FLOODEVAL_POINTS, "case", points));
  const auto* freq = static_cast<const float*>(column(run, FLOODEVAL_POINTS, "freq", points));
  const auto* dmg = static_cast<const float*>(column(run, FLOODEVAL_POINTS, "dmg", points));
  const auto* level_case = static_cast<const std::int32_t*>(column(run, FLOODEVAL_LEVELS, "case", levels));
  const auto* years = static_cast<const std::int32_t*>(column(run, FLOODEVAL_LEVELS, "years", levels));
  // This table has rows just for the cases with economics, so its row number is not the case
  // number.
  const auto* economic_case = static_cast<const std::int32_t*>(column(run, FLOODEVAL_ECONOMICS, "case", economic_rows));
  const auto* g = static_cast<const float*>(column(run, FLOODEVAL_ECONOMICS, "g", economic_rows));
  const auto* i = static_cast<const float*>(column(run, FLOODEVAL_ECONOMICS, "i", economic_rows));
  const auto* n = static_cast<const std::int32_t*>(column(run, FLOODEVAL_ECONOMICS, "n", economic_rows));
  EXPECT_EQ(v.titles.size(), cases);
  // Every per-case array gets its full length first, so the loops below can index by case and a
  // case without rows keeps its zeros.
  v.npt.assign(cases, 0);
  v.nlev.assign(cases, 0);
  v.economics.assign(cases, 0);
  v.g.assign(cases, 0);
  v.i.assign(cases, 0);
  v.n.assign(cases, 0);
  for (std::size_t r = 0; r < points; ++r) {
    // Case numbers start at 1 and the arrays at 0.
    ++v.npt[static_cast<std::size_t>(point_case[r] - 1)];
    // Appending in table order relies on the rows coming case by case. Widening a single to a
    // double is exact, so writing it back gives the same single.
    v.freq.push_back(freq[r]);
    v.dmg.push_back(dmg[r]);
  }
  for (std::size_t r = 0; r < levels; ++r) {
    ++v.nlev[static_cast<std::size_t>(level_case[r] - 1)];
    v.years.push_back(years[r]);
  }
  for (std::size_t r = 0; r < economic_rows; ++r) {
    const auto k = static_cast<std::size_t>(economic_case[r] - 1);
    // A row's presence is what marks the case as having its economic card.
    v.economics[k] = 1;
    v.g[k] = g[r];
    v.i[k] = i[r];
    v.n[k] = n[r];
  }
  return v;
}

// Every golden deck whose run ends normally: its tables written back are
// the deck its own JSON gives, which runs to the same report; a title
// that holds a control character, which a written deck never holds, is
// refused.
TEST(LibraryStudy, EveryGoldenRunsTablesWriteTheDeckItsJsonWrites) {
  int written = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(FLOODEVAL_GOLDEN_DIR)) {
    std::istringstream args(file_contents(entry.path() / "args"));
    std::string deck_name;
    for (std::string arg; std::getline(args, arg);) {
      // Takes the first argument that is not an option and names a file of the case; later ones
      // are ignored.
      if (!arg.empty() && !arg.starts_with('-') && fs::is_regular_file(entry.path() / "files" / arg)) {
        deck_name = arg;
        break;
      }
    }
    // Cases without a deck among their arguments have nothing to write back.
    if (deck_name.empty()) continue;
    const std::string name = entry.path().filename().string();
    // The tables and titles feed inputs_of, and the JSON gives the second, independent way to the
    // same deck.
    const RunHandle run =
        run_deck(file_contents(entry.path() / "files" / deck_name), FLOODEVAL_TABLES | FLOODEVAL_TITLES | FLOODEVAL_JSON);
    // A run that failed or printed no report has no full set of inputs to compare.
    if (floodeval_status(run.get()) != FLOODEVAL_SUCCESS || output(run, FLOODEVAL_REPORT).empty()) continue;
    Values values = inputs_of(run);
    const RunHandle typed = values.write();
    const std::string json = output(run, FLOODEVAL_JSON);
    const RunHandle from_json(floodeval_write_deck(json.data(), json.size(), "run.json"), floodeval_free);
    // A refusal is accepted for one reason, a control character in a title. Any other message
    // fails the test, and the case is not counted as written.
    if (floodeval_status(typed.get()) != FLOODEVAL_SUCCESS) {
      // A title's control character, which the JSON shows as text.
      EXPECT_NE(std::string(floodeval_message(typed.get())).find("the title card: the title holds the control character"),
                std::string::npos)
          << name << ": " << floodeval_message(typed.get());
      continue;
    }
    const std::string deck = output(typed, FLOODEVAL_DECK);
    EXPECT_EQ(deck, output(from_json, FLOODEVAL_DECK)) << name;
    // Runs the new deck with no optional outputs, as the report comes without being asked for.
    EXPECT_EQ(output(run_deck(deck, 0), FLOODEVAL_REPORT), output(run, FLOODEVAL_REPORT)) << name;
    ++written;
  }
  // The loop skips cases for several reasons, so this floor keeps it from passing when it has
  // compared next to nothing.
  EXPECT_GE(written, 15);
}

TEST(LibraryStudy, EachRealIsTheNearestSingle) {
  Values v;
  const double halfway = (1.0 + std::nextafter(1.0f, 2.0f)) / 2;  // ties to the even single, 1
  // Each value sits at an edge of rounding. The double just above halfway must go up while halfway
  // itself goes to 1; 1e-45 goes to the smallest denormal, about 1.4e-45; and 16777217, which is
  // 2^24 + 1, lies midway between two singles and goes to the even one, 16777216.
  v.add_case("T", {{0.1, 1.0 / 3}, {std::nextafter(halfway, 2.0), halfway}, {1e-45, 16777217}}, {10});
  const RunHandle written = v.write();
  ASSERT_EQ(floodeval_status(written.get()), FLOODEVAL_SUCCESS) << floodeval_message(written.get());
  // Reads the values back through a run, so the text on the cards is tested together with the
  // rounding.
  const RunHandle run = run_deck(output(written, FLOODEVAL_DECK), FLOODEVAL_TABLES);
  std::size_t rows = 0;
  const auto* freq = static_cast<const float*>(column(run, FLOODEVAL_POINTS, "freq", rows));
  const auto* dmg = static_cast<const float*>(column(run, FLOODEVAL_POINTS, "dmg", rows));
  ASSERT_EQ(rows, 3u);
  EXPECT_EQ(freq[0], 0.1f);
  EXPECT_EQ(dmg[0], 1.0f / 3);
  EXPECT_EQ(freq[1], std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(dmg[1], 1.0f);
  EXPECT_EQ(freq[2], std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(dmg[2], 16777216.0f);
  // Below halfway from the largest single to 2^128 a double is the
  // largest single (which no ten columns hold); from there on, no single.
  const double past = 0x1.ffffffp+127;
  // One double nearer to zero than the halfway point rounds to the largest single, whose text
  // -3.4028235e+38 takes 14 characters where the field has ten. The halfway point itself is
  // reported as out of range, with all the digits of the double.
  for (auto [dmg_value, message] :
       {std::pair{std::nextafter(-past, 0.0), "DMG -3.4028235e+38 has no text that fits in columns 11-20"},
        std::pair{-past, "DMG -3.4028235677973366e+38 lies outside the range of a single-precision real"}}) {
    Values edge;
    edge.add_case("T", {{50, dmg_value}}, {});
    // Found at position 0 means that the message begins with this text; what follows is left open.
    EXPECT_EQ(std::string(floodeval_message(edge.write().get())).find(std::string("case 1, point card 1: ") + message),
              0u)
        << floodeval_message(edge.write().get());
  }
}

// Each fault in the second case, after a good first one.
TEST(LibraryStudy, AValueNoCardHoldsNamesItsCaseCardAndField) {
  // The option card's value, the second case's inputs and the exact message they must give.
  struct Case {
    long long pvopt;
    std::vector<std::pair<double, double>> points;
    std::vector<long long> years;
    bool economics;
    double g, i;
    long long n;
    const char* message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Separates a value that the type cannot hold from one that the card cannot. 1LL << 40 is too
  // large for a 32-bit whole number, while 100000 is a valid one but needs six of five columns.
  // 1e-50 is reported rather than turned into zero.
  const Case rows[] = {
      {0, {{50, 0}, {10, 1e300}}, {}, false, 0, 0, 0,
       "case 2, point card 2: DMG 1e+300 lies outside the range of a single-precision real"},
      {0, {{1e-50, 0}}, {}, false, 0, 0, 0, "case 2, point card 1: FREQ 1e-50 lies outside the range of a single-precision real"},
      {0, {{nan, 0}}, {}, false, 0, 0, 0, "case 2, point card 1: FREQ nan is not a number a field can hold"},
      {0, {{50, -HUGE_VAL}}, {}, false, 0, 0, 0, "case 2, point card 1: DMG -inf is not a number a field can hold"},
      {0, {{50, 0}}, {10, 1LL << 40}, false, 0, 0, 0,
       "case 2, level card 2: YEARS 1099511627776 lies outside the range of a whole number"},
      {0, {{50, 0}}, {100000}, false, 0, 0, 0, "case 2, level card 1: YEARS 100000 does not fit in columns 1-5 (I5)"},
      {1, {{50, 0}}, {}, true, 1e39, 0.08, 5, "case 2, the economic card: G 1e+39 lies outside the range of a single-precision real"},
      {1, {{50, 0}}, {}, true, 0.03, 0.08, -(1LL << 33),
       "case 2, the economic card: N -8589934592 lies outside the range of a whole number"},
      {1, {{50, 0}}, {}, true, 0.03, 0.08, 81, "case 2, the economic card: N 81 is above the limit of 80 years"},
      {1, {{50, 0}}, {}, false, 0, 0, 0, "case 2, the economic card: PVOPT is 1, so every case needs its economic card (G, I and N)"},
      {1LL << 31, {{50, 0}}, {}, true, 0.03, 0.08, 5, "the option card: PVOPT 2147483648 lies outside the range of a whole number"},
  };
  for (const Case& c : rows) {
    Values v;
    v.pvopt = c.pvopt;
    // The first case gets its economic card whenever PVOPT is not 0, so a fault about a missing
    // card can come from the second case alone.
    v.add_case("GOOD", {{50, 0}, {10, 4}}, {10}, c.pvopt != 0, 0.03, 0.08, 5);
    v.add_case("SECOND", c.points, c.years, c.economics, c.g, c.i, c.n);
    const RunHandle written = v.write();
    EXPECT_EQ(floodeval_status(written.get()), FLOODEVAL_USAGE) << c.message;
    EXPECT_STREQ(floodeval_message(written.get()), c.message);
    // Standard error holds the message and a newline, with no program name in front.
    EXPECT_EQ(output(written, FLOODEVAL_STDERR), std::string(c.message) + "\n");
    // Compared with nullptr, so an empty or partial deck would fail too.
    EXPECT_EQ(floodeval_output(written.get(), FLOODEVAL_DECK, nullptr), nullptr) << c.message;
  }
}

TEST(LibraryStudy, AStudyThatCannotBeReadIsRefusedWithTheReason) {
  const double freq[] = {50}, dmg[] = {0};
  const std::size_t one[] = {1}, none[] = {0};
  const char* const titles[] = {"T"};
  const char* const no_title[] = {nullptr};
  // Three bytes claimed for a title that is null, for the refusal of titles[0] below.
  const std::size_t title_sizes[] = {3};
  // Imitates a caller built with a longer struct: the known part comes first, so a pointer to it
  // is also a pointer to the whole.
  struct Newer {
    floodeval_study known;
    std::uint64_t later;
  };
  // Checks what all refusals share and returns the message as a copy, since the run is freed when
  // the lambda returns.
  const auto refused = [](const floodeval_study* s) {
    const RunHandle run(floodeval_write_study(s), floodeval_free);
    EXPECT_EQ(floodeval_status(run.get()), FLOODEVAL_USAGE);
    EXPECT_EQ(floodeval_output(run.get(), FLOODEVAL_DECK, nullptr), nullptr);
    return std::string(floodeval_message(run.get()));
  };
  // The smallest study that is accepted: one case, one point, no level. years may stay null
  // because no level is counted, and title_sizes may because the title ends in a NUL.
  const auto good = [&] {
    floodeval_study s = FLOODEVAL_STUDY_INIT;
    s.cases = 1;
    s.titles = titles;
    s.npt = one;
    s.freq = freq;
    s.dmg = dmg;
    s.nlev = none;
    return s;
  };
  EXPECT_EQ(refused(nullptr), "floodeval_write_study: the study is NULL");
  floodeval_study s = good();
  // Too small to reach past the first fields, so the size is judged before the rest is used.
  s.size = 4;
  EXPECT_EQ(refused(&s), "floodeval_study: size 4 is too small: set it to sizeof(floodeval_study)");
  // The extra field is 1, so the larger struct says something that the library does not know and
  // must not ignore.
  Newer newer{good(), 1};
  newer.known.size = sizeof newer;
  EXPECT_EQ(refused(&newer.known).find("floodeval_study: size " + std::to_string(sizeof newer) + " holds fields"), 0u);
  s = good();
  // Each refusal starts again from a good study, so the one field changed is the one that the
  // message must name.
  s.npt = nullptr;
  EXPECT_EQ(refused(&s), "floodeval_study: npt is NULL, with 1 cases");
  s = good();
  s.dmg = nullptr;
  EXPECT_EQ(refused(&s), "floodeval_study: dmg is NULL, with 1 points");
  s = good();
  s.titles = no_title;
  s.title_sizes = title_sizes;
  EXPECT_EQ(refused(&s), "floodeval_study: titles[0] is NULL, with 3 bytes");
  // Flags the case as having economics while g, i and n stay null; g is the one reported.
  const unsigned char economics[] = {1};
  s = good();
  s.pvopt = 1;
  s.economics = economics;
  EXPECT_EQ(refused(&s), "floodeval_study: g is NULL, with 1 cases with economics");

  // What is taken: a larger struct whose unknown bytes are zero, one that
  // ends before the economics (a case without them), no case at all.
  newer.later = 0;
  const RunHandle larger(floodeval_write_study(&newer.known), floodeval_free);
  EXPECT_EQ(output(larger, FLOODEVAL_DECK), "    0\nT\n    1    0\n       50.        0.\nEND\n");
  s = good();
  // The size ends where economics begins, so the pointer set on the next line lies outside the
  // struct as declared, and the deck must come out as if it were not there.
  s.size = offsetof(floodeval_study, economics);
  s.economics = economics;
  const RunHandle shorter(floodeval_write_study(&s), floodeval_free);
  EXPECT_EQ(output(shorter, FLOODEVAL_DECK), output(larger, FLOODEVAL_DECK));
  const floodeval_study empty = FLOODEVAL_STUDY_INIT;
  const RunHandle nothing(floodeval_write_study(&empty), floodeval_free);
  EXPECT_EQ(floodeval_status(nothing.get()), FLOODEVAL_SUCCESS);
  // A study without cases still gives a complete deck, the option card and END, which is ten
  // bytes.
  EXPECT_EQ(output(nothing, FLOODEVAL_DECK), "    0\nEND\n");
}

TEST(LibraryStudy, TheOptionCardsValueIsTheRunsWithItsTables) {
  // 99 is in none of the decks, so it shows whether a call stored anything.
  int pvopt = 99;
  const RunHandle read = run_deck("   -7\nEND\n", FLOODEVAL_TABLES);
  EXPECT_EQ(floodeval_pvopt(read.get(), &pvopt), 1);
  EXPECT_EQ(pvopt, -7);
  // A caller may pass null to ask just whether the value is known.
  EXPECT_EQ(floodeval_pvopt(read.get(), nullptr), 1);
  pvopt = 99;
  // The same deck without its tables has no value to give. The temporary handle lives until the
  // end of the full expression, so the run is still open during the call.
  EXPECT_EQ(floodeval_pvopt(run_deck("   -7\nEND\n", 0).get(), &pvopt), 0);
  // An empty deck ends before its option card is read, so asking for the tables does not help.
  EXPECT_EQ(floodeval_pvopt(run_deck("", FLOODEVAL_TABLES).get(), &pvopt), 0);
  // A check reads a deck without running it, so its handle has no option value even though the
  // card says 1.
  const RunHandle check(floodeval_check_deck("    1\nEND\n", 10, nullptr), floodeval_free);
  EXPECT_EQ(floodeval_pvopt(check.get(), &pvopt), 0);
  EXPECT_EQ(floodeval_pvopt(nullptr, &pvopt), 0);
  // pvopt was last set to 99 before the four calls that return 0, so this one check shows that
  // none of them wrote to it.
  EXPECT_EQ(pvopt, 99);
}

}  // namespace
