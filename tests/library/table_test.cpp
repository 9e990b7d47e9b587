// The C interface as a caller of the shared library sees it: the tables
// of every golden deck against the JSON export of the same run, value for
// value and bit for bit; tables not asked for; options of other sizes;
// the check's findings typed; the statuses and the message of the ending.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "floodeval.h"
#include "tests/file_contents.h"
#include "tests/library/library_calls.h"
#include "tests/support/json_document.h"

namespace {

namespace fs = std::filesystem;
using floodeval::testing_files::file_contents;
using floodeval::testing_library::golden_decks;
using floodeval::testing_library::GoldenDeck;
using floodeval::testing_library::output;
using floodeval::testing_library::run_deck;
using floodeval::testing_library::RunHandle;
using floodeval::testing_library::Table;
using floodeval::testing_json::Json;
using floodeval::testing_json::Parser;

// Comparing bit patterns is stricter than ==: 0.0f and -0.0f count as different here, and two NaNs
// of the same pattern count as equal.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The tables a run makes, with their columns in order.
struct TableLayout {
  // The FLOODEVAL_ number of the table, as floodeval_table takes it. The two lists below run in
  // parallel: names[i] and types[i] describe column i, so a column added to one needs its entry in
  // the other.
  int table;
  std::vector<std::string> names;
  std::vector<int> types;
};

constexpr int I32 = FLOODEVAL_INT32, F32 = FLOODEVAL_FLOAT32, TXT = FLOODEVAL_TEXT;

// expect_layout compares by index, so the order of the names within a row matters as much as the
// names. The test of priced runs copies these rows and appends its extra columns, so they must
// stay those of a run without costs.
const TableLayout run_layouts[] = {
    {FLOODEVAL_CASES, {"case", "title", "sumbefore"}, {I32, TXT, F32}},
    {FLOODEVAL_POINTS, {"case", "point", "freq", "dmg", "avgdmg", "disfreq", "before"}, {I32, I32, F32, F32, F32, F32, F32}},
    {FLOODEVAL_LEVELS, {"case", "level", "years", "sumresid", "redpv", "redtv"}, {I32, I32, I32, F32, F32, F32}},
    {FLOODEVAL_RESIDUALS, {"case", "point", "level", "resid"}, {I32, I32, I32, F32}},
    {FLOODEVAL_ECONOMICS, {"case", "g", "i", "n", "crf", "sumratio", "alpha"}, {I32, F32, F32, I32, F32, F32, F32}},
    {FLOODEVAL_YEARS, {"case", "n", "grow", "disc", "ratio"}, {I32, I32, F32, F32, F32}},
};
const TableLayout findings_layout = {FLOODEVAL_FINDINGS, {"line", "column", "severity", "message"}, {I32, I32, TXT, TXT}};

// The count is asserted before the loop because the loop runs to the table's count while indexing
// the layout's lists; a table with one column too many would read past their end. A failed ASSERT
// leaves this helper only, and the calling test goes on.
void expect_layout(const RunHandle& run, const TableLayout& layout) {
  const Table t(run, layout.table);
  ASSERT_EQ(t.count(), layout.names.size()) << "table " << layout.table;
  for (std::size_t i = 0; i < t.count(); ++i) {
    EXPECT_EQ(t.columns()[i].name, layout.names[i]) << "table " << layout.table;
    EXPECT_EQ(t.columns()[i].type, layout.types[i]) << layout.names[i];
    // An array even without a row.
    EXPECT_NE(t.columns()[i].values, nullptr) << layout.names[i];
  }
}

void expect_not_made(const RunHandle& run, int table) {
  // Both outputs start at values the call must change, a valid pointer and 99. A floodeval_table
  // that returned 0 without touching them would fail the two checks below, where null and 0 as
  // starting values would have hidden it.
  const floodeval_column other{};
  const floodeval_column* columns = &other;
  std::size_t count = 99;
  EXPECT_EQ(floodeval_table(run.get(), table, &columns, &count), 0u) << "table " << table;
  EXPECT_EQ(columns, nullptr) << "table " << table;
  EXPECT_EQ(count, 0u) << "table " << table;
}

// A stored real as the JSON export gives it: its shortest decimal read
// back as a float, null for a value without a decimal form; a value the
// export leaves out was not stored, and is NaN in the table.
void expect_real(const Json* json, float value, const std::string& where) {
  // The absent value comes first because the other branches dereference `json`. Only NaN will do
  // here, while a null in the export may stand for an infinity as well.
  if (json == nullptr) {
    EXPECT_TRUE(std::isnan(value)) << where << ": " << value;
  } else if (json->kind == Json::null) {
    EXPECT_FALSE(std::isfinite(value)) << where << ": " << value;
  } else {
    ASSERT_EQ(json->kind, Json::number) << where;
    // strtof rounds the decimal straight to a float. Reading it as a double and narrowing could
    // round twice and miss the stored value by its last bit.
    EXPECT_EQ(bits(std::strtof(json->text.c_str(), nullptr)), bits(value)) << where << ": " << json->text;
  }
}

// Gives null for a missing list, for something that is not an array and for an index past the end,
// which expect_real then takes as a value not stored. Callers can so pass the result of find() on
// unchecked. The pointer is into the list's own items and lasts no longer than they do.
const Json* item(const Json* list, std::size_t i) {
  return list != nullptr && list->kind == Json::array && i < list->items.size() ? &list->items[i] : nullptr;
}

// A wrong kind is recorded as a failure but the text is still converted, so the caller gets a
// number either way and its comparison goes on.
std::int32_t integer(const Json& json) {
  EXPECT_EQ(json.kind, Json::number);
  return static_cast<std::int32_t>(std::strtol(json.text.c_str(), nullptr, 10));
}

// Each table of the run holds exactly what the JSON export `json_text`
// holds, row for row, in the export's order.
void expect_tables_match_json(const RunHandle& run, const std::string& json_text, const std::string& deck_name) {
  // The walk goes case by case through the JSON and moves one row counter per table along with it.
  // Each row is asserted to exist before it is read, and the counters are held against the tables'
  // row counts at the end.
  Parser parser(json_text);
  const Json doc = parser.document();
  ASSERT_TRUE(parser.ok()) << deck_name;
  std::vector<std::string> titles;
  // The titles are taken from the run's own titles output, one to a line, and not from the JSON.
  std::istringstream title_lines(output(run, FLOODEVAL_TITLES));
  for (std::string line; std::getline(title_lines, line);) titles.push_back(line);

  const Table cases(run, FLOODEVAL_CASES), points(run, FLOODEVAL_POINTS), levels(run, FLOODEVAL_LEVELS),
      residuals(run, FLOODEVAL_RESIDUALS), economics(run, FLOODEVAL_ECONOMICS), years(run, FLOODEVAL_YEARS);
  // The counters are declared outside the loop over the cases because each table is one flat list
  // over the whole run: the second case's rows start where the first case's ended. Resetting one
  // per case would compare later cases with the first one's rows.
  std::size_t point_row = 0, level_row = 0, residual_row = 0, economics_row = 0, year_row = 0;
  const std::vector<Json>& json_cases = doc["cases"].items;
  ASSERT_EQ(cases.rows(), json_cases.size()) << deck_name;
  // Guards titles[i] in the loop, which is indexed by the JSON's cases.
  ASSERT_EQ(titles.size(), json_cases.size()) << deck_name;
  for (std::size_t i = 0; i < json_cases.size(); ++i) {
    const Json& c = json_cases[i];
    const auto number = static_cast<std::int32_t>(i + 1);
    const std::string at = deck_name + ", case " + std::to_string(number);
    EXPECT_EQ(cases.integer("case", i), number) << at;
    // The card's bytes; a C string ends at a NUL byte.
    EXPECT_EQ(cases.text("title", i), titles[i].substr(0, titles[i].find('\0'))) << at;
    expect_real(c.find("sumbefore"), cases.real("sumbefore", i), at + " sumbefore");

    const Json* economic = c.find("economics");
    // An "economics" that is there but not an object, such as null, is handled like one left out:
    // redtv is then expected to be NaN on each level, and the case adds no economics or year rows.
    if (economic != nullptr && economic->kind != Json::object) economic = nullptr;
    // This list, one number per level, sets how many level rows the case has and how many residual
    // rows each point has. It is not the "years" inside "economics", which holds an object per
    // year.
    const std::vector<Json>& level_years = c["years"].items;
    for (std::size_t k = 0; k < level_years.size(); ++k, ++level_row) {
      const std::string where = at + ", level " + std::to_string(k + 1);
      ASSERT_LT(level_row, levels.rows()) << where;
      EXPECT_EQ(levels.integer("case", level_row), number) << where;
      EXPECT_EQ(levels.integer("level", level_row), static_cast<std::int32_t>(k + 1)) << where;
      EXPECT_EQ(levels.integer("years", level_row), integer(level_years[k])) << where;
      expect_real(item(c.find("sumresid"), k), levels.real("sumresid", level_row), where + " sumresid");
      expect_real(item(c.find("redpv"), k), levels.real("redpv", level_row), where + " redpv");
      // The table keeps redtv beside the other level values, but the export puts it under
      // "economics", so it is looked up there.
      expect_real(item(economic != nullptr ? economic->find("redtv") : nullptr, k), levels.real("redtv", level_row),
                  where + " redtv");
    }
    const std::vector<Json>& json_points = c["points"].items;
    for (std::size_t j = 0; j < json_points.size(); ++j, ++point_row) {
      const Json& p = json_points[j];
      const std::string where = at + ", point " + std::to_string(j + 1);
      ASSERT_LT(point_row, points.rows()) << where;
      EXPECT_EQ(points.integer("case", point_row), number) << where;
      EXPECT_EQ(points.integer("point", point_row), static_cast<std::int32_t>(j + 1)) << where;
      for (const char* name : {"freq", "dmg", "avgdmg", "disfreq", "before"}) {
        expect_real(p.find(name), points.real(name, point_row), where + " " + name);
      }
      // Residual rows go by point first and by level within the point. With 3 levels, the second
      // point's third level is row 1 * 3 + 2 = 5 of its case. A residual the JSON lacks still has
      // its row, with NaN in it, so the counter moves on whether or not the value is there.
      for (std::size_t k = 0; k < level_years.size(); ++k, ++residual_row) {
        ASSERT_LT(residual_row, residuals.rows()) << where;
        EXPECT_EQ(residuals.integer("case", residual_row), number) << where;
        EXPECT_EQ(residuals.integer("point", residual_row), static_cast<std::int32_t>(j + 1)) << where;
        EXPECT_EQ(residuals.integer("level", residual_row), static_cast<std::int32_t>(k + 1)) << where;
        expect_real(item(p.find("resid"), k), residuals.real("resid", residual_row), where + " resid");
      }
    }
    // Without "g" the case has no economics row, and the `continue` skips its year rows too. This
    // works only because economics is the last part of the loop body; anything added below it
    // would be skipped for such cases.
    if (economic == nullptr || !economic->has("g")) continue;
    ASSERT_LT(economics_row, economics.rows()) << at;
    EXPECT_EQ(economics.integer("case", economics_row), number) << at;
    EXPECT_EQ(economics.integer("n", economics_row), integer((*economic)["n"])) << at;
    for (const char* name : {"g", "i", "crf", "sumratio", "alpha"}) {
      expect_real(economic->find(name), economics.real(name, economics_row), at + " " + name);
    }
    ++economics_row;
    // A case can have its economics row and no "years" list; it then adds no year rows.
    if (const Json* json_years = economic->find("years")) {
      for (const Json& y : json_years->items) {
        // The number in this label is the row in the whole table, counted from 0, not the year `n`
        // of the case.
        const std::string where = at + ", year " + std::to_string(year_row);
        ASSERT_LT(year_row, years.rows()) << where;
        EXPECT_EQ(years.integer("case", year_row), number) << where;
        EXPECT_EQ(years.integer("n", year_row), integer(y["n"])) << where;
        for (const char* name : {"grow", "disc", "ratio"}) expect_real(y.find(name), years.real(name, year_row), where);
        ++year_row;
      }
    }
  }
  // The assertions in the loop catch a table with too few rows; these equalities catch one with
  // rows beyond what the JSON holds.
  EXPECT_EQ(points.rows(), point_row) << deck_name;
  EXPECT_EQ(levels.rows(), level_row) << deck_name;
  EXPECT_EQ(residuals.rows(), residual_row) << deck_name;
  EXPECT_EQ(economics.rows(), economics_row) << deck_name;
  EXPECT_EQ(years.rows(), year_row) << deck_name;
}

// The JSON is the run's own, which the tree's expected JSON of a case
// stands for where the program's run of the case ended as this one did.
// A deck punched at the columns the card layouts give is read back as
// punched, and the limits they give are the run's: a count at a limit is
// taken, one beyond it ends the run.
class CardPunch {
 public:
  // The initialisers depend on each other: the parser reads text_, and layouts_ is what the parser
  // returns. Members are initialised in the order they are declared in, so text_, parser_ and
  // layouts_ must stay declared in that order.
  CardPunch() : text_(floodeval_card_layouts()), parser_(text_), layouts_(parser_.document()) {}
  // To be asserted before limit() or card() is used, since both look things up in the parsed
  // layouts.
  bool ok() const { return parser_.ok(); }
  const Json& layouts() const { return layouts_; }
  int limit(const char* name) const { return std::atoi(layouts_["limits"][name].text.c_str()); }

  // One card, each value at its field's columns, right-aligned.
  std::string card(const char* kind, const std::vector<std::string>& values) const {
    std::string line;
    const std::vector<Json>& fields = layouts_["cards"][kind].items;
    for (std::size_t n = 0; n < fields.size() && n < values.size(); ++n) {
      const std::size_t first = static_cast<std::size_t>(std::atoi(fields[n]["first"].text.c_str()));
      const std::size_t last = static_cast<std::size_t>(std::atoi(fields[n]["last"].text.c_str()));
      const std::string& v = values[n];
      // Pads with blanks up to the field's last column. The max keeps a line that is already
      // longer from being cut, should a field end before one punched earlier.
      line.resize(std::max(line.size(), last), ' ');
      // The layouts count columns from 1, the string from 0. A value of 2 characters in a field
      // ending at column 10 goes to indexes 8 and 9, which are columns 9 and 10.
      line.replace(last - v.size(), v.size(), v);
      // last - size + 1 is the column of the value's first character. If it lies before `first`,
      // the value is wider than its field and has run into the columns of the one before.
      EXPECT_GE(last - v.size() + 1, first) << kind;
    }
    return line + "\n";
  }

 private:
  std::string text_;
  Parser parser_;
  Json layouts_;
};

TEST(LibraryCardLayouts, ADeckPunchedAtTheirColumnsReadsBackAndTheLimitsHold) {
  const CardPunch punch;
  ASSERT_TRUE(punch.ok());
  const std::string end = punch.layouts()["end_title"].text;
  // The first pass punches a deck exactly at the limits and expects it to run; the second has one
  // point and one year too many. The levels stay at their limit in both.
  for (const int extra : {0, 1}) {
    const int points = punch.limit("points") + extra;
    const int levels = punch.limit("levels");
    const int years = punch.limit("years") + extra;
    std::string deck = punch.card("option", {"1"}) + "A CASE\n" +
                       punch.card("count", {std::to_string(points), std::to_string(levels)});
    // The values differ by row so that a shifted column or row shows: point j has the frequency 99
    // - j and the damage j.5, so the row at index 1 must read 98 and 1.5. Both are exact in
    // binary, which lets the checks below compare with ==.
    for (int j = 0; j < points; ++j) deck += punch.card("point", {std::to_string(99 - j) + ".", std::to_string(j) + ".5"});
    for (int k = 0; k < levels; ++k) deck += punch.card("level", {std::to_string(10 * (k + 1))});
    deck += punch.card("economic", {"0.03", "0.08", std::to_string(years)}) + end + "\n";
    const RunHandle run = run_deck(deck, FLOODEVAL_TABLES);
    ASSERT_NE(run, nullptr);
    if (extra == 1) {
      // The points' limit ends the run at the count card.
      EXPECT_NE(floodeval_status(run.get()), FLOODEVAL_SUCCESS) << deck;
      // Not even the points within the limit are taken: the run ends before it reads a point card.
      EXPECT_EQ(Table(run, FLOODEVAL_POINTS).rows(), 0u);
      continue;
    }
    ASSERT_EQ(floodeval_status(run.get()), FLOODEVAL_SUCCESS) << floodeval_message(run.get()) << "\n" << deck;
    const Table p(run, FLOODEVAL_POINTS);
    ASSERT_EQ(p.rows(), static_cast<std::size_t>(points));
    EXPECT_EQ(p.real("freq", 1), 98.0f);
    EXPECT_EQ(p.real("dmg", 1), 1.5f);
    const Table l(run, FLOODEVAL_LEVELS);
    ASSERT_EQ(l.rows(), static_cast<std::size_t>(levels));
    // Level k was punched as 10 * (k + 1) years, so index 4 gives 50. The check needs a limit of
    // at least 5 levels.
    EXPECT_EQ(l.integer("years", 4), 50);
    const Table e(run, FLOODEVAL_ECONOMICS);
    ASSERT_EQ(e.rows(), 1u);
    EXPECT_EQ(e.real("g", 0), 0.03f);
    EXPECT_EQ(e.real("i", 0), 0.08f);
    EXPECT_EQ(e.integer("n", 0), years);
    // One row for each year of the economic card, here as many as the limit allows.
    EXPECT_EQ(Table(run, FLOODEVAL_YEARS).rows(), static_cast<std::size_t>(years));
  }
}

TEST(LibraryTables, EveryGoldenDecksTablesHoldWhatItsJsonHolds) {
  int decks = 0, against_the_tree = 0;
  for (const GoldenDeck& golden : golden_decks()) {
    const std::string name = golden.folder.filename().string();
    // The JSON, the titles and the tables are asked for in a single run, so that they can be
    // compared as products of the same calculation.
    const RunHandle run = run_deck(golden.deck, FLOODEVAL_JSON | FLOODEVAL_TITLES | FLOODEVAL_TABLES);
    ASSERT_NE(run, nullptr);
    for (const TableLayout& layout : run_layouts) expect_layout(run, layout);
    std::string json = output(run, FLOODEVAL_JSON);
    const fs::path expected = golden.folder / "expected" / "out.json";
    // The recorded status is read only where an expected export exists. Where it differs from this
    // run's, the deck did not end the same way here, and the tables are held against the run's own
    // JSON alone.
    if (fs::exists(expected) && std::stoi(file_contents(golden.folder / "status")) == floodeval_status(run.get())) {
      EXPECT_EQ(json, file_contents(expected)) << name;
      // From here the tables are compared with the file in the tree, so they are checked against a
      // result this run did not produce.
      json = file_contents(expected);
      ++against_the_tree;
    }
    expect_tables_match_json(run, json, name);
    ++decks;
  }
  // Lower bounds, so that the test cannot pass on an empty or half-found set of decks. The second
  // does the same for the comparison with the tree, which the condition above could otherwise skip
  // for every deck unnoticed.
  EXPECT_GT(decks, 50);
  EXPECT_GE(against_the_tree, 5);
}

// What a run cut short holds: the rows it reached, NaN for what it had
// not stored, the case it was in included.
TEST(LibraryTables, RunsCutShortHoldTheRowsTheyReached) {
  struct Case {
    const char* folder;
    int status;
    // The rows expected in each table. In the first entry 9 points at 3 levels give 9 * 3 = 27
    // residuals, and the 5 years are those of the one economics row.
    std::size_t cases, points, residuals, economics, years;
    const char* nan_column;  // NaN in the last row of its table
    int nan_table;
  };
  const Case rows[] = {
      {"exports_example", FLOODEVAL_SUCCESS, 1, 9, 27, 1, 5, nullptr, 0},
      // The deck ends at the second case's third point card.
      {"exports_deck_ends_mid_case", FLOODEVAL_ERROR, 2, 11, 9, 0, 0, "avgdmg", FLOODEVAL_POINTS},
      // The growth factor of year 11 overflows: no sum of ratios.
      {"exports_factor_overflow", FLOODEVAL_MATH_ERROR + 4, 1, 9, 27, 1, 10, "sumratio", FLOODEVAL_ECONOMICS},
  };
  for (const Case& c : rows) {
    const std::string deck = file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / c.folder / "files" / "deck.dat");
    const RunHandle run = run_deck(deck, FLOODEVAL_TABLES);
    EXPECT_EQ(floodeval_status(run.get()), c.status) << c.folder;
    EXPECT_EQ(Table(run, FLOODEVAL_CASES).rows(), c.cases) << c.folder;
    EXPECT_EQ(Table(run, FLOODEVAL_POINTS).rows(), c.points) << c.folder;
    EXPECT_EQ(Table(run, FLOODEVAL_RESIDUALS).rows(), c.residuals) << c.folder;
    EXPECT_EQ(Table(run, FLOODEVAL_ECONOMICS).rows(), c.economics) << c.folder;
    EXPECT_EQ(Table(run, FLOODEVAL_YEARS).rows(), c.years) << c.folder;
    // A null column marks a run that went to its end and has no missing value to look for.
    if (c.nan_column != nullptr) {
      const Table t(run, c.nan_table);
      // rows() is unsigned: for an empty table rows() - 1 would wrap round to a huge index.
      ASSERT_GT(t.rows(), 0u) << c.folder;
      EXPECT_TRUE(std::isnan(t.real(c.nan_column, t.rows() - 1))) << c.folder;
    }
  }
}

TEST(LibraryTables, NotMadeUnlessAskedFor) {
  const std::string deck = file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / "exports_example" / "files" / "deck.dat");
  const RunHandle plain = run_deck(deck, FLOODEVAL_JSON);
  // The range takes in 0 and the number just past FLOODEVAL_DIFFERENCES, so numbers at both ends
  // are asked for along with the tables between them.
  for (int table = 0; table <= FLOODEVAL_DIFFERENCES + 1; ++table) expect_not_made(plain, table);
  // A run has no findings, a check nothing but.
  const RunHandle tables = run_deck(deck, FLOODEVAL_TABLES);
  // Shows that this run did make its tables, so the refusals that follow are about the numbers
  // asked for and not about a run without tables.
  EXPECT_EQ(Table(tables, FLOODEVAL_CASES).rows(), 1u);
  expect_not_made(tables, FLOODEVAL_FINDINGS);
  expect_not_made(tables, 0);
  // A check makes its findings table without being asked: the call has no options to name it in.
  const RunHandle check(floodeval_check_deck(deck.data(), deck.size(), "deck.dat"), floodeval_free);
  expect_layout(check, findings_layout);
  EXPECT_EQ(Table(check, FLOODEVAL_FINDINGS).rows(), 0u);
  expect_not_made(check, FLOODEVAL_CASES);
  // A table made without a row still has its columns.
  const RunHandle empty = run_deck("    0\nEND\n", FLOODEVAL_TABLES);
  for (const TableLayout& layout : run_layouts) {
    expect_layout(empty, layout);
    EXPECT_EQ(Table(empty, layout.table).rows(), 0u);
  }
  // A null run is answered with 0, and the output pointers may be null as well.
  EXPECT_EQ(floodeval_table(nullptr, FLOODEVAL_CASES, nullptr, nullptr), 0u);
}

// A caller built with another size of the options: a field beyond its
// size takes its default; a larger struct is taken when the bytes this
// library does not know are zero.
TEST(LibraryOptions, CallersOfOtherSizes) {
  // `known` must be the first member: the library is handed its address, and with a size of
  // sizeof(Newer) it reads on from there into `later`.
  struct Newer {
    floodeval_options known;
    std::uint64_t later;
  };
  struct Case {
    std::size_t size;
    std::uint64_t later;
    int status;
    bool json_made;
    const char* named;  // the deck's name in the error report
  };
  // Every call fills in the same name and outputs; only `size` and `later` change. With
  // offsetof(outputs) the name is still covered but the outputs are not, so "short.dat" is
  // reported and no JSON is made. With the size field alone the name falls back to "deck.dat" too.
  // A nonzero `later` and a size of 0 are both refused as usage errors.
  const Case rows[] = {
      {sizeof(floodeval_options), 0, FLOODEVAL_ERROR, true, "short.dat"},
      {offsetof(floodeval_options, outputs), 0, FLOODEVAL_ERROR, false, "short.dat"},
      {offsetof(floodeval_options, report_name), 0, FLOODEVAL_ERROR, false, "short.dat"},
      {sizeof(std::size_t), 0, FLOODEVAL_ERROR, false, "deck.dat"},
      {sizeof(Newer), 0, FLOODEVAL_ERROR, true, "short.dat"},
      {sizeof(Newer), 1, FLOODEVAL_USAGE, false, nullptr},
      {0, 0, FLOODEVAL_USAGE, false, nullptr},
  };
  // The deck stops after a title, so each accepted call ends in a read error. That is on purpose:
  // the error's message names the deck, which shows whether deck_name was taken or its default
  // used.
  const std::string deck = "    0\nCUT SHORT\n";
  for (const Case& c : rows) {
    Newer options{};
    options.known.size = c.size;
    options.known.deck_name = "short.dat";
    options.known.outputs = FLOODEVAL_JSON;
    options.later = c.later;
    const RunHandle run(floodeval_run_deck(deck.data(), deck.size(), &options.known), floodeval_free);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(floodeval_status(run.get()), c.status) << c.size;
    // The JSON is there even though the run ended in an error, so its absence shows that the
    // outputs field was not read.
    EXPECT_EQ(floodeval_output(run.get(), FLOODEVAL_JSON, nullptr) != nullptr, c.json_made) << c.size;
    const std::string message = floodeval_message(run.get());
    if (c.named != nullptr) {
      EXPECT_NE(message.find(std::string("READ(") + c.named + ")"), std::string::npos) << c.size << ": " << message;
      EXPECT_EQ(message, output(run, FLOODEVAL_ENDING));
    } else {
      // A refused call did not run the deck: its message starts with the size it was given, and
      // there is no report.
      EXPECT_TRUE(message.starts_with("floodeval_options: size " + std::to_string(c.size))) << message;
      EXPECT_EQ(floodeval_output(run.get(), FLOODEVAL_REPORT, nullptr), nullptr);
    }
  }
  // No options at all: every default.
  const RunHandle defaults(floodeval_run_deck(deck.data(), deck.size(), nullptr), floodeval_free);
  EXPECT_NE(std::string(floodeval_message(defaults.get())).find("READ(deck.dat)"), std::string::npos);
}

// The findings as values: each row gives back the check's line for it.
TEST(LibraryFindings, TypedAsTheCheckWritesThem) {
  const std::string deck =
      file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / "check_reports_each_mistake" / "files" / "deck.dat");
  const RunHandle check(floodeval_check_deck(deck.data(), deck.size(), "deck.dat"), floodeval_free);
  EXPECT_EQ(floodeval_status(check.get()), FLOODEVAL_ERROR);
  EXPECT_STREQ(floodeval_message(check.get()), "");
  const Table findings(check, FLOODEVAL_FINDINGS);
  ASSERT_GT(findings.rows(), 2u);
  // The first finding is pinned to fixed values, so that the comparison of lines below is not the
  // only thing that vouches for the typed columns.
  EXPECT_EQ(findings.integer("line", 0), 5);
  EXPECT_EQ(findings.integer("column", 0), 11);
  EXPECT_EQ(findings.text("severity", 0), "warning");
  // Puts each row back into the check's own form, for example "deck.dat:5:11: warning: " and the
  // message. Comparing the whole text with the check's standard output also shows that no finding
  // is missing, extra or out of order.
  std::string lines;
  for (std::size_t r = 0; r < findings.rows(); ++r) {
    const std::string severity = findings.text("severity", r);
    EXPECT_TRUE(severity == "error" || severity == "warning" || severity == "note") << severity;
    lines += "deck.dat:" + std::to_string(findings.integer("line", r)) + ":" +
             std::to_string(findings.integer("column", r)) + ": " + severity + ": " + findings.text("message", r) + "\n";
  }
  EXPECT_EQ(lines, output(check, FLOODEVAL_STDOUT));
}

TEST(LibraryInterface, VersionStatusesAndMessages) {
  // Holds the number in the header this test was compiled with against the one the linked library
  // reports.
  EXPECT_EQ(floodeval_version_number(), FLOODEVAL_VERSION_NUMBER);
  // The last four decimal digits are for the lower parts of the version: any number from 20000 to
  // 29999 gives major version 2.
  EXPECT_EQ(floodeval_version_number() / 10000, FLOODEVAL_VERSION_MAJOR);
  EXPECT_EQ(FLOODEVAL_VERSION_MAJOR, 2);
  const RunHandle stop = run_deck("    0\nEND\n", 0);
  EXPECT_EQ(floodeval_status(stop.get()), FLOODEVAL_SUCCESS);
  EXPECT_STREQ(floodeval_message(stop.get()), "Stop - Program terminated.");
  // 12 is the length of the JSON text in bytes, without the terminating NUL.
  const RunHandle written(floodeval_write_deck("{\"cases\": 3}", 12, "bad.json"), floodeval_free);
  EXPECT_EQ(floodeval_status(written.get()), FLOODEVAL_USAGE);
  // The message is the line on standard error without its newline.
  EXPECT_EQ(floodeval_message(written.get()) + std::string("\n"), output(written, FLOODEVAL_STDERR));
  EXPECT_STREQ(floodeval_message(nullptr), "");
}

// The levels priced as `floodeval --costs` prices them: the program's own
// exports of the golden cases, byte for byte, and each refusal's message.
TEST(LibraryCosts, PricesTheLevelsAsTheProgramDoes) {
  struct Case {
    const char* folder;
    const char* costs;
  };
  // The cases include both cost file formats and decks whose costs are refused. Which of them are
  // refused is not stated here; it follows from each folder's recorded status.
  for (const Case c : {Case{"costs_priced_levels", "costs.csv"}, Case{"costs_from_json", "costs.json"},
                       Case{"costs_level_not_in_deck", "costs.csv"}, Case{"costs_case_without_economics", "costs.csv"},
                       Case{"costs_duplicate_row", "costs.csv"}}) {
    const fs::path dir = fs::path(FLOODEVAL_GOLDEN_DIR) / c.folder;
    const std::string deck = file_contents(dir / "files" / "deck.dat");
    const std::string costs = file_contents(dir / "files" / c.costs);
    floodeval_options options = FLOODEVAL_OPTIONS_INIT;
    options.deck_name = "deck.dat";
    options.outputs = FLOODEVAL_JSON | FLOODEVAL_CSV;
    const RunHandle run(floodeval_run_priced(deck.data(), deck.size(), &options, costs.data(), costs.size(), c.costs),
                        floodeval_free);
    ASSERT_NE(run, nullptr);
    const int status = std::atoi(file_contents(dir / "status").c_str());
    // The program's exit status 2 corresponds to FLOODEVAL_USAGE in the library; other statuses
    // are compared as they are.
    EXPECT_EQ(floodeval_status(run.get()), status == 2 ? FLOODEVAL_USAGE : status) << c.folder;
    if (status == 2) {
      EXPECT_EQ(output(run, FLOODEVAL_STDERR), file_contents(dir / "stderr")) << c.folder;
      // A refusal leaves no JSON behind, though the options asked for it.
      EXPECT_EQ(floodeval_output(run.get(), FLOODEVAL_JSON, nullptr), nullptr) << c.folder;
      continue;
    }
    EXPECT_EQ(output(run, FLOODEVAL_JSON), file_contents(dir / "expected" / "out.json")) << c.folder;
    // The CSV is compared only where the tree has one; the JSON is expected of every case that is
    // priced.
    if (fs::exists(dir / "expected" / "out.csv")) {
      EXPECT_EQ(output(run, FLOODEVAL_CSV), file_contents(dir / "expected" / "out.csv")) << c.folder;
    }
  }
}


// A priced run's tables: the run's columns, then the levels' worth, each
// the double of the JSON output of the same run (NaN where it is null);
// a run not priced keeps its columns as they were.
TEST(LibraryCosts, ThePricedTablesHoldTheJsonOutputsWorth) {
  constexpr int F64 = FLOODEVAL_FLOAT64;
  // These columns are doubles, so the text is read with strtod; strtof would drop digits and the
  // exact comparison would fail.
  const auto number = [](const Json& v) { return v.kind == Json::null ? NAN : std::strtod(v.text.c_str(), nullptr); };
  // NaN is unequal to itself, so a plain == would reject a null that the table rightly holds as
  // NaN. An infinity in the table does not pass for a null here.
  const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
  for (const char* folder : {"costs_priced_levels", "costs_from_json"}) {
    const fs::path files = fs::path(FLOODEVAL_GOLDEN_DIR) / folder / "files";
    const std::string name = fs::exists(files / "costs.csv") ? "costs.csv" : "costs.json";
    const std::string deck = file_contents(files / "deck.dat");
    const std::string costs = file_contents(files / name);
    floodeval_options options = FLOODEVAL_OPTIONS_INIT;
    options.outputs = FLOODEVAL_JSON | FLOODEVAL_TABLES;
    const RunHandle run(floodeval_run_priced(deck.data(), deck.size(), &options, costs.data(), costs.size(),
                                             name.c_str()),
                        floodeval_free);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(floodeval_status(run.get()), 0) << floodeval_message(run.get());
    // The layout is copied by value because the loop appends to it; run_layouts itself stays as it
    // is for the unpriced run at the end of the test.
    for (TableLayout layout : run_layouts) {
      if (layout.table == FLOODEVAL_LEVELS) {
        // The new columns go after the existing ones, so a caller that reads the older columns by
        // index still finds them in place.
        layout.names.insert(layout.names.end(), {"annual_cost", "net_benefit", "bcr"});
        layout.types.insert(layout.types.end(), {F64, F64, F64});
      } else if (layout.table == FLOODEVAL_ECONOMICS) {
        layout.names.push_back("best");
        layout.types.push_back(F64);
      }
      expect_layout(run, layout);
    }
    const std::string json = output(run, FLOODEVAL_JSON);
    Parser parser(json);
    const Json doc = parser.document();
    ASSERT_TRUE(parser.ok()) << folder;
    const Table levels(run, FLOODEVAL_LEVELS), economics(run, FLOODEVAL_ECONOMICS);
    std::size_t level_row = 0;
    const std::vector<Json>& cases = doc["cases"].items;
    // The loop below uses the case's index as its economics row, which holds only if each case has
    // exactly one such row.
    ASSERT_EQ(economics.rows(), cases.size()) << folder;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Json& e = cases[i]["economics"];
      EXPECT_TRUE(same(economics.real64("best", i), number(e["best"]))) << folder << " case " << i + 1;
      // level_row runs on through all cases, as the levels table does, while k starts again with
      // each. The length of "annual_cost" sets the number of levels, so the other two lists must
      // be as long.
      for (std::size_t k = 0; k < e["annual_cost"].items.size(); ++k, ++level_row) {
        for (const char* column : {"annual_cost", "net_benefit", "bcr"}) {
          EXPECT_TRUE(same(levels.real64(column, level_row), number(e[column].items[k])))
              << folder << " " << column << " row " << level_row;
        }
      }
    }
    // Shows that each level row was compared and none is left over.
    EXPECT_EQ(level_row, levels.rows()) << folder;
  }
  // The same deck as the first priced one but run without costs, so a priced column turning up
  // here could not be put down to the deck.
  const RunHandle plain = run_deck(file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / "costs_priced_levels" / "files" /
                                                 "deck.dat"),
                                   FLOODEVAL_TABLES);
  for (const TableLayout& layout : run_layouts) expect_layout(plain, layout);
}

}  // namespace
