#include "analysis/check/deck_check.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/file_contents.h"
#include "tests/run_reports.h"

namespace floodeval::analysis {
namespace {

using floodeval::testing_files::deck_error_number;
using floodeval::testing_files::file_contents;

// A deck a careful user writes: the option set, four points falling in
// frequency and rising in damage, two levels inside the curve, an
// economic card with fractions for rates.
const std::vector<std::string> careful = {
    "    1",                      // 1
    "CAREFUL CASE",               // 2
    "    4    2",                 // 3
    "      50.0       0.0",       // 4
    "      10.0       4.0",       // 5
    "       1.0      22.0",       // 6
    "       0.1      50.0",       // 7
    "   10",                      // 8
    "  100",                      // 9
    "      0.03      0.08   30",  // 10
    "END",                        // 11
};

std::string deck_of(const std::vector<std::string>& lines, std::string_view line_end = "\n") {
  std::string deck;
  for (const std::string& line : lines) deck += line + std::string(line_end);
  return deck;
}

// A line in 72 columns and a sequence field after them.
std::string punched(std::string line, std::string_view sequence) {
  line.resize(72, ' ');
  return line + std::string(sequence);
}

// The lines as an old deck holds them, numbered in columns 73-80 from 10
// in steps of 10 (in `form`, a printf form); the title cards and the END
// card too when `titles` is set.
std::vector<std::string> numbered(std::vector<std::string> lines, const char* form = "%08d", bool titles = true) {
  int number = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool title = lines[i] == "END" || lines[i] == "CAREFUL CASE" || lines[i] == "SECOND CASE";
    if (title && !titles) continue;
    char field[16];
    std::snprintf(field, sizeof field, form, number += 10);
    lines[i] = punched(lines[i], field);
  }
  return lines;
}

std::string shown(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) text += finding_line("deck.dat", f);
  return text;
}

// One mistake in the careful deck: line `replaced` (from 1) becomes
// `text`, or, when `removed` is not 0, that many lines from `replaced` on
// are dropped.
struct Mistake {
  const char* name;
  int replaced;
  std::string text;
  int removed;
  int line;
  int column;
  Severity severity;
  std::vector<std::string_view> words;
};

std::string deck_with(const Mistake& m) {
  std::vector<std::string> lines = careful;
  const auto at = static_cast<std::size_t>(m.replaced - 1);
  if (m.removed != 0) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at),
                lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), at + static_cast<std::size_t>(m.removed))));
  } else if (at < lines.size()) {
    lines[at] = m.text;
  } else {
    lines.push_back(m.text);
  }
  return deck_of(lines);
}

constexpr auto W = Severity::warning;
constexpr auto E = Severity::error;

const Mistake mistakes[] = {
    // Cards shifted one column to the right.
    {"point_card_shifted", 6, "        1.0      22.0", 0, 6, 11, W, {"FREQ", "read as 1 from \"1.\"", "column 11", "DMG read as 22 from \"0      22.\"", "shifted"}},
    {"level_card_shifted", 9, "   100", 0, 9, 6, W, {"YEARS", "read as 10 from \"10\"", "column 6", "shifted"}},
    {"outside_every_field", 4, "      50.0       0.0   x", 0, 4, 24, W, {"column 24", "\"x\"", "outside every field"}},
    // Digits in columns 73-80 of one card only: a value in the wrong
    // columns, not a sequence number.
    {"digits_in_the_sequence_columns", 6, punched("       1.0      22.0", "    22.0"), 0, 6, 77, W,
     {"column 77", "\"22.0\"", "outside every field of point card 3"}},
    {"number_in_the_sequence_columns", 9, punched("  100", "     100"), 0, 9, 78, W,
     {"column 78", "\"100\"", "outside every field of level card 2"}},
    // Free format, commas, tabs.
    {"count_card_free_format", 3, "4 2", 0, 3, 1, E, {"NPT", "read as 42 from \"4 2\"", "blanks inside a field are ignored", "F6801"}},
    {"comma_decimals", 4, "50,0      0,0", 0, 4, 3, W, {"comma in column 3", "FREQ read as 0.5 from \"50,\"", "point"}},
    {"comma_decimal_in_one_field", 7, "       0,1      50.0", 0, 7, 9, W, {"comma in column 9", "FREQ read as 0 from \"0,\"", "with a point"}},
    // Commas between whole numbers: what the run reads of them.
    {"commas_between_counts", 3, "4,2", 0, 3, 2, W,
     {"the comma in column 2 separates whole fields", "reads NPT as 4 and NLEV as 2;", "(NPT in 1-5 and NLEV in 6-10)"}},
    {"commas_between_reals", 4, "50.0,0.0", 0, 4, 5, W, {"column 5 separates", "reads FREQ as 50 and DMG as 0;"}},
    {"commas_with_implied_decimals", 6, "1.0,22", 0, 6, 4, W, {"reads FREQ as 1 and DMG as 0.22 (\"22\" without a decimal point has 2 implied decimals);"}},
    {"commas_between_economic_values", 10, "0.03, 0.08, 30", 0, 10, 5, W,
     {"the commas in columns 5 and 11 separate", "reads G as 0.03, I as 0.08 and N as 30;", "N in 21-25"}},
    {"comma_before_a_second_level", 9, "100,200", 0, 9, 4, W,
     {"reads YEARS as 100, and \"200\" after the last field is not read"}},
    {"comma_before_a_bad_number", 3, "4,2A", 0, 3, 2, E, {"F6101", "reads NPT as 4 and NLEV from \"2A\";"}},
    {"tab_between_fields", 3, "    4\t   2", 0, 3, 6, W, {"tab", "NLEV read as 2"}},
    {"tab_makes_a_bad_number", 4, "\t50.0\t0.0", 0, 4, 1, E, {"FREQ", "point card 1", "F6103", "tab"}},
    // Bytes that are not plain text.
    {"byte_order_mark", 1, "\xEF\xBB\xBF    1", 0, 1, 1, E, {"byte-order mark", "F6101"}},
    {"non_ascii_in_a_number", 4, "\xC2\xA0    50.0       0.0", 0, 4, 1, E, {"0xC2", "ASCII", "F6103"}},
    {"non_ascii_in_the_title", 2, "CAREFUL CASE \xC3\xA9", 0, 2, 14, W, {"0xC3", "copied to the report"}},
    // What the numbers mean.
    {"no_decimal_point", 6, "       100      22.0", 0, 6, 8, W, {"FREQ \"100\" read as 1.00", "implied decimals"}},
    {"frequency_rises", 5, "      60.0       4.0", 0, 5, 7, W, {"FREQ 60 does not fall from 50 on line 4", "negative"}},
    {"frequency_repeats", 5, "      50.0       4.0", 0, 5, 7, W, {"FREQ 50 does not fall from 50", "no width"}},
    {"frequency_above_100", 4, "     150.0       0.0", 0, 4, 6, W, {"FREQ 150", "0 to 100"}},
    {"frequency_below_0", 7, "      -0.1      50.0", 0, 7, 7, W, {"FREQ -0.1", "0 to 100"}},
    {"negative_damage", 4, "      50.0      -1.0", 0, 4, 17, W, {"DMG -1", "negative damage"}},
    {"damage_falls", 6, "       1.0       2.0", 0, 6, 18, W, {"DMG 2 falls from 4 on line 5"}},
    {"level_removes_nothing", 8, "    1", 0, 8, 5, W, {"1 year", "100.00", "removes nothing"}},
    {"level_removes_everything", 9, " 2000", 0, 9, 2, W, {"2000 years", "0.04", "rarest point (0.1 on line 7)"}},
    // The run's threshold of 1000 years is 0.09, below the point at 0.1.
    {"level_threshold_below_the_rarest_point", 9, " 1000", 0, 9, 2, W,
     {"1000 years", "0.09", "below the curve's rarest point (0.1 on line 7)", "removes every interval"}},
    {"negative_return_period", 9, " -100", 0, 9, 2, W, {"negative return period", "-100 years"}},
    {"zero_return_period", 8, "    0", 0, 8, 5, E, {"0 years", "M6103"}},
    {"levels_share_an_interval", 8, "  200", 0, 9, 3, W,
     {"the 200-year and 100-year levels (at 0.5% and 1% per year) leave the same intervals",
      "add a point between 1% and 0.5%"}},
    // The economic card.
    {"rate_in_per_cent", 10, "         3      0.08   30", 0, 10, 10, W, {"G \"3\" read as a rate of 300%", "fractions"}},
    {"rate_in_per_cent_overflows", 10, "      0.03         5   50", 0, 10, 20, E, {"discount factor", "M6104", "I \"5\" read as a rate of 500%"}},
    {"zero_life", 10, "      0.03      0.08    0", 0, 10, 25, E, {"life of 0 years", "M6103"}},
    {"negative_life", 10, "      0.03      0.08   -5", 0, 10, 24, W, {"life of -5 years", "no year rows"}},
    {"zero_interest", 10, "      0.03       0.0   30", 0, 10, 18, E, {"rate of interest of 0", "M6101"}},
    {"interest_minus_one", 10, "      0.03      -1.0   30", 0, 10, 17, E, {"discount factor of year 1 is 0", "M6103"}},
    {"life_beyond_the_limit", 10, "      0.03      0.08   90", 0, 10, 24, E, {"N is 90", "F6803"}},
    {"economic_card_left_out", 10, "", 1, 10, 1, E, {"G (columns 1-10) of the economic card", "F6103", "economic card missing"}},
    // Fields that do not convert, named by their card.
    {"decimal_point_in_a_level", 8, "  1.5", 0, 8, 3, E, {"YEARS (columns 1-5) of level card 1", "\"1.5\"", "F6101", "decimal point"}},
    {"letter_in_a_count", 3, "   1A    2", 0, 3, 4, E, {"NPT (columns 1-5) of the count card", "\"1A\"", "F6101"}},
    {"levels_beyond_the_limit", 3, "    4    6", 0, 3, 6, E, {"NLEV is 6", "F6802"}},
    {"option_card_left_out", 1, "", 1, 1, 1, E, {"PVOPT", "option card missing"}},
    // The deck's end.
    {"deck_ends_in_the_points", 7, "", 99, 3, 1, E, {"3 of its 4 point cards", "F6501"}},
    {"deck_ends_in_the_levels", 9, "", 99, 3, 6, E, {"1 of its 2 level cards", "F6501"}},
    {"no_end_card", 11, "", 99, 10, 1, E, {"no END card", "F6501"}},
    {"end_card_in_lower_case", 11, "end", 0, 11, 1, E, {"not read as the END card", "F6501"}},
    {"cards_after_the_end_card", 12, "MORE", 0, 12, 1, W, {"follow the END card", "not read"}},
    {"carriage_return_inside_a_card", 5, "      10.0\r      4.0", 0, 5, 11, W, {"carriage return in column 11", "not read"}},
    // A block of NUL bytes is the end of the data for the run: the deck
    // ends after the point card before it.
    {"block_of_nul_bytes", 6, std::string(1024, '\0') + "       1.0      22.0", 0, 3, 1, E,
     {"after 2 of its 4 point cards", "F6501", "only NUL and Ctrl-Z bytes"}},
};

void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

class DeckCheck : public testing::TestWithParam<Mistake> {};

TEST_P(DeckCheck, GivesOneLineForOneMistake) {
  const Mistake& m = GetParam();
  const std::vector<Finding> findings = check_deck(deck_with(m));
  ASSERT_EQ(findings.size(), 1u) << shown(findings);
  const Finding& f = findings[0];
  EXPECT_EQ(f.line, m.line) << shown(findings);
  EXPECT_EQ(f.column, m.column) << shown(findings);
  EXPECT_EQ(f.severity, m.severity) << shown(findings);
  for (std::string_view word : m.words) EXPECT_NE(f.message.find(word), std::string::npos) << word << "\n" << shown(findings);
}

INSTANTIATE_TEST_SUITE_P(Mistakes, DeckCheck, testing::ValuesIn(mistakes),
                         [](const testing::TestParamInfo<Mistake>& i) { return std::string(i.param.name); });

TEST(DeckCheck, CarefulDecksGiveNothing) {
  std::vector<std::string> damage_only = careful;
  damage_only[0] = "    0";
  damage_only.erase(damage_only.begin() + 9);
  // A second case in the same deck, with one level and exponent forms.
  std::vector<std::string> two_cases = careful;
  two_cases.insert(two_cases.end() - 1, {"SECOND CASE", "    2    1", "     2.0E1       1.5", "      1.00     3.0E1",
                                          "   50", "       0.0      0.05   10"});
  const std::string decks[] = {
      deck_of(careful),
      deck_of(careful, "\r\n"),
      deck_of(damage_only),
      deck_of(two_cases),
      // No line end after END; Ctrl-Z and NUL bytes at the very end.
      deck_of(careful).substr(0, deck_of(careful).size() - 1),
      deck_of(careful, "\r\n") + "\x1A",
      deck_of(careful) + std::string(3, '\0'),
      // A carriage return too many before each line feed.
      deck_of(careful, "\r\r\n"),
  };
  for (const std::string& deck : decks) EXPECT_EQ(shown(check_deck(deck)), "") << deck;
}

// An old deck numbered in columns 73-80, card by card: one note, which
// leaves the check's status 0.
TEST(DeckCheck, SequenceNumbersGiveOneNote) {
  struct Numbering {
    const char* name;
    std::string deck;
    bool titles;
  };
  const Numbering numberings[] = {
      {"zeros", deck_of(numbered(careful)), true},
      {"blanks", deck_of(numbered(careful, "%8d")), true},
      {"left_justified", deck_of(numbered(careful, "%-8d")), true},
      {"carriage_returns", deck_of(numbered(careful), "\r\n"), true},
      {"numeric_cards_only", deck_of(numbered(careful, "%08d", false)), false},
  };
  for (const Numbering& n : numberings) {
    const std::vector<Finding> findings = check_deck(n.deck);
    ASSERT_EQ(findings.size(), 1u) << n.name << "\n" << shown(findings);
    EXPECT_EQ(finding_line("d", findings[0]).substr(0, 43), "d:1:73: note: columns 73-80 hold sequence n") << n.name;
    EXPECT_FALSE(affects_status(findings[0])) << n.name;
    EXPECT_EQ(findings[0].message.find("title") != std::string::npos, n.titles) << n.name << "\n" << shown(findings);
  }
}

// The sequence field is set apart from what the card says; what stands
// before it is still looked at.
TEST(DeckCheck, SequenceNumbersAndTheRestOfTheCard) {
  std::vector<std::string> lines = numbered(careful);
  lines[5] = punched("        1.0      22.0", "00000060");  // shifted
  lines[7] = punched("    1", "00000080");                  // removes nothing
  lines[8] = punched("  100    x", "00000090");             // outside every field
  const std::vector<Finding> findings = check_deck(deck_of(lines));
  ASSERT_EQ(findings.size(), 4u) << shown(findings);
  EXPECT_EQ(findings[0].severity, Severity::note);
  EXPECT_EQ(finding_line("d", findings[1]).substr(0, 18), "d:6:11: warning: F") << shown(findings);
  EXPECT_EQ(finding_line("d", findings[2]).substr(0, 17), "d:8:5: warning: a") << shown(findings);
  EXPECT_EQ(finding_line("d", findings[3]),
            "d:9:10: warning: characters from column 10 on \"x\" lie outside every field of level card 2 and are "
            "not read; is the card shifted to the right?\n");

  // What a list of numbers leaves unread is told without the sequence number.
  lines = numbered(careful);
  lines[2] = punched("4,2A", "00000030");
  const std::vector<Finding> list = check_deck(deck_of(lines));
  ASSERT_EQ(list.size(), 2u) << shown(list);
  EXPECT_EQ(list[1].severity, Severity::error) << shown(list);
  EXPECT_NE(list[1].message.find("NLEV from \"2A\";"), std::string::npos) << shown(list);
}

// Numbers that do not rise from card to card are values in the wrong
// columns, each one told; so is a number out of step with both cards
// around it.
TEST(DeckCheck, DigitsThatDoNotRise) {
  std::vector<std::string> same = careful;
  for (std::size_t i = 3; i <= 5; ++i) same[i] = punched(same[i], "00000001");
  const std::vector<Finding> equal = check_deck(deck_of(same));
  ASSERT_EQ(equal.size(), 3u) << shown(equal);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(equal[i].line, static_cast<int>(i) + 4) << shown(equal);
    EXPECT_EQ(equal[i].column, 73) << shown(equal);
    EXPECT_EQ(equal[i].severity, Severity::warning) << shown(equal);
  }

  std::vector<std::string> falling = careful;
  falling[3] = punched(falling[3], "00000050");
  falling[4] = punched(falling[4], "00000040");
  const std::vector<Finding> two = check_deck(deck_of(falling));
  ASSERT_EQ(two.size(), 2u) << shown(two);
  EXPECT_EQ(two[0].line, 4);
  EXPECT_EQ(two[1].line, 5);
  EXPECT_NE(two[1].message.find("\"00000040\""), std::string::npos) << shown(two);
}

// A title card holding a sequence number and nothing else is a blank
// title, not a card of numbers out of step.
TEST(DeckCheck, TitleOfASequenceNumberAlone) {
  std::vector<std::string> lines = numbered(careful);
  lines[1] = punched("", "00000020");
  const std::vector<Finding> findings = check_deck(deck_of(lines));
  ASSERT_EQ(findings.size(), 1u) << shown(findings);
  EXPECT_EQ(findings[0].severity, Severity::note);
}

// Two of three levels in one interval of the curve: told once, at the
// card of the second; levels of negative return periods are told of on
// their own cards only.
TEST(DeckCheck, LevelsSharingIntervals) {
  std::vector<std::string> lines = careful;
  lines[2] = "    4    3";
  lines.insert(lines.begin() + 9, "  500");
  const std::vector<Finding> three = check_deck(deck_of(lines));
  ASSERT_EQ(three.size(), 1u) << shown(three);
  EXPECT_EQ(finding_line("d", three[0]).substr(0, 50), "d:10:3: warning: the 100-year and 500-year levels ") << shown(three);

  lines = careful;
  lines[7] = "  -10";
  lines[8] = "  -20";
  const std::vector<Finding> negative = check_deck(deck_of(lines));
  ASSERT_EQ(negative.size(), 2u) << shown(negative);
  for (const Finding& f : negative) EXPECT_NE(f.message.find("negative return period"), std::string::npos) << shown(negative);
}

// A negative NLEV reads no level card, however large: the count sizes
// nothing, and the case is told of once.
TEST(DeckCheck, NegativeLevelCountsOfEveryWidth) {
  for (const char* count : {"    4   -1", "    4   -4", "    4 -500", "    4-9999"}) {
    std::vector<std::string> lines = careful;
    lines[0] = "    0";
    lines[2] = count;
    lines.erase(lines.begin() + 7, lines.begin() + 10);
    const std::vector<Finding> findings = check_deck(deck_of(lines));
    ASSERT_EQ(findings.size(), 1u) << count << "\n" << shown(findings);
    EXPECT_NE(findings[0].message.find("no level card is read"), std::string::npos) << shown(findings);
  }
}

TEST(DeckCheck, EconomicCardWithoutTheOptionSet) {
  // Read as the title of a second case; its END card then as a count card.
  std::vector<std::string> lines = careful;
  lines[0] = "    0";
  const std::vector<Finding> findings = check_deck(deck_of(lines));
  ASSERT_EQ(findings.size(), 2u) << shown(findings);
  EXPECT_EQ(finding_line("d", findings[0]).substr(0, 17), "d:10:7: warning: ") << shown(findings);
  EXPECT_NE(findings[0].message.find("only numbers"), std::string::npos) << shown(findings);
  EXPECT_NE(findings[0].message.find("PVOPT is 0"), std::string::npos) << shown(findings);
  EXPECT_EQ(findings[1].line, 11) << shown(findings);
  EXPECT_NE(findings[1].message.find("F6101"), std::string::npos) << shown(findings);
}

// The damage computation fails where the run's fails first: a store that
// overflows in the first interval comes before the division by a return
// period of 0.
TEST(DeckCheck, DamageArithmeticFailsWhereTheRunFails) {
  std::vector<std::string> lines = careful;
  lines[4] = "   3.0E+38   3.0E+38";
  for (const char* level : {"   10", "    0"}) {
    lines[7] = level;
    std::vector<Finding> errors;
    for (const Finding& f : check_deck(deck_of(lines))) {
      if (f.severity == Severity::error) errors.push_back(f);
    }
    ASSERT_EQ(errors.size(), 1u) << shown(errors);
    EXPECT_EQ(errors[0].line, 5) << shown(errors);
    EXPECT_NE(errors[0].message.find("M6104"), std::string::npos) << shown(errors);
  }
}

TEST(DeckCheck, ExamplesGiveNothing) {
  int decks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FLOODEVAL_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".dat") continue;
    ++decks;
    EXPECT_EQ(shown(check_deck(file_contents(entry.path()))), "") << entry.path().filename();
  }
  EXPECT_GT(decks, 0);
}

TEST(DeckCheck, LinesEndingInCarriageReturnsAlone) {
  const std::vector<Finding> findings = check_deck(deck_of(careful, "\r"));
  ASSERT_EQ(findings.size(), 1u) << shown(findings);
  EXPECT_EQ(finding_line("d", findings[0]).substr(0, 15), "d:1:6: error: t");
  EXPECT_NE(findings[0].message.find("carriage return alone"), std::string::npos);
  EXPECT_NE(findings[0].message.find("F6501"), std::string::npos);
}

// A carriage return inside the first record is a card's early end when
// more records follow, and the sign of lines ended by carriage returns
// alone when none does.
TEST(DeckCheck, CarriageReturnInTheFirstRecord) {
  const std::vector<Finding> alone = check_deck("    0\rEND");
  ASSERT_EQ(alone.size(), 1u) << shown(alone);
  EXPECT_EQ(finding_line("d", alone[0]).substr(0, 15), "d:1:6: error: t");
  EXPECT_NE(alone[0].message.find("carriage return alone"), std::string::npos);

  const std::vector<Finding> followed = check_deck("    0\r   9\nEND\n");
  ASSERT_EQ(followed.size(), 1u) << shown(followed);
  EXPECT_EQ(finding_line("d", followed[0]), "d:1:6: warning: a carriage return in column 6 ends the card's fields "
                                            "there: the rest of the line is not read\n");
}

// The findings of a case are handed out once the next case begins, long
// before a deck of many cases has been read to its end.
TEST(DeckCheck, FindingsComeAsTheDeckIsRead) {
  std::vector<std::string> lines(careful.begin(), careful.end() - 1);
  lines[5] = "       1.0       2.0";  // the damage falls
  for (int i = 0; i < 2000; ++i) lines.insert(lines.end(), careful.begin() + 1, careful.end() - 1);
  lines.push_back("END");
  const std::string deck = deck_of(lines);

  class Counted final : public recordio::DeckReader {
   public:
    explicit Counted(std::string_view bytes) : bytes_(bytes) {}
    platform::ReadResult read(char* buffer, std::size_t size) override {
      platform::ReadResult r;
      r.count = bytes_.copy(buffer, size);
      bytes_.remove_prefix(r.count);
      handed += r.count;
      r.end_of_file = bytes_.empty();
      return r;
    }
    std::size_t handed = 0;

   private:
    std::string_view bytes_;
  } reader(deck);
  std::vector<std::size_t> handed_at;
  std::vector<Finding> findings;
  check_deck(reader, [&](const Finding& f) {
    findings.push_back(f);
    handed_at.push_back(reader.handed);
  });
  ASSERT_EQ(findings.size(), 1u) << shown(findings);
  EXPECT_EQ(findings[0].line, 6);
  EXPECT_LE(handed_at[0], 1024u);
  EXPECT_EQ(reader.handed, deck.size());
}

TEST(DeckCheck, EmptyDeck) {
  for (std::string_view deck : {std::string_view(""), std::string_view("\x1A")}) {
    const std::vector<Finding> findings = check_deck(deck);
    ASSERT_EQ(findings.size(), 1u) << shown(findings);
    EXPECT_EQ(findings[0].severity, Severity::error);
    EXPECT_NE(findings[0].message.find("F6501"), std::string::npos);
  }
}

TEST(DeckCheck, FindingLineHasTheFormEditorsRead) {
  EXPECT_EQ(finding_line("a b.dat", {3, 7, Severity::error, "FREQ is wrong"}), "a b.dat:3:7: error: FREQ is wrong\n");
  EXPECT_EQ(finding_line("d", {1, 1, Severity::warning, "x"}), "d:1:1: warning: x\n");
  EXPECT_EQ(finding_line("d", {1, 73, Severity::note, "y"}), "d:1:73: note: y\n");
}

// Every deck of the whole-program cases whose run ends with an error of
// the deck's own (a field, the end of the file, a limit, the arithmetic)
// gets that error from the check, with the same report number; a deck
// that runs to its END card gets no error.
TEST(DeckCheck, FindsTheErrorsOfTheWholeProgramCases) {
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FLOODEVAL_GOLDEN_DIR)) {
    std::istringstream args(file_contents(entry.path() / "args"));
    std::string first;
    std::getline(args, first);
    const auto deck = entry.path() / "files" / first;
    if (first.empty() || !std::filesystem::is_regular_file(deck)) continue;
    const std::string status = file_contents(entry.path() / "status");
    const std::string stderr_text = file_contents(entry.path() / "stderr");
    const std::vector<Finding> findings = check_deck(file_contents(deck));
    std::string errors;
    for (const Finding& f : findings) {
      if (f.severity == Severity::error) errors += finding_line(first, f);
    }
    if (const std::string number = deck_error_number(stderr_text); !number.empty()) {
      EXPECT_NE(errors.find(number), std::string::npos) << entry.path().filename() << ": run gave " << number << "\n" << shown(findings);
      ++compared;
    } else if (std::stoi(status) == 0) {
      EXPECT_EQ(errors, "") << entry.path().filename();
      ++compared;
    }
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace floodeval::analysis
