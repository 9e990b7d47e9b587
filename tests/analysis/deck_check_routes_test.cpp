// The deck check's shortcuts against its full route: a card whose fields
// stand plain in their columns read straight from them, the title's words
// taken from its columns, and the economic section left out where ranges
// show it cannot fault, against every card walked by its layout and every
// section computed. The findings (line, column, severity, text, order)
// must be the same: on cards of each form at the edges of what the
// shortcuts take, on economic cards at the edges of the ranges, and on
// decks with characters of every kind put in at random.
#include "analysis/check/deck_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace floodeval::analysis {
namespace {

// The first difference between the two routes' findings, or "".
std::string difference(std::string_view deck) {
  const std::vector<Finding> shortcuts = check_deck(deck, CheckRoute::shortcuts);
  const std::vector<Finding> full = check_deck(deck, CheckRoute::full);
  for (std::size_t i = 0; i < shortcuts.size() && i < full.size(); ++i) {
    const Finding& a = shortcuts[i];
    const Finding& b = full[i];
    if (a.line != b.line || a.column != b.column || a.severity != b.severity || a.message != b.message) {
      return "finding " + std::to_string(i + 1) + ": " + finding_line("deck", a) + " against " +
             finding_line("deck", b);
    }
  }
  if (shortcuts.size() != full.size()) {
    return std::to_string(shortcuts.size()) + " findings against " + std::to_string(full.size());
  }
  return "";
}

// A case of three points and two levels, its lines in order; `line` (from
// 0) replaced by `card`.
std::string deck_with(int line, const std::string& card, const std::string& line_end = "\n") {
  std::vector<std::string> lines = {
      "    1",
      "A CASE",
      "    3    2",
      "      50.0       1.0",
      "      10.0       4.0",
      "       1.0      22.0",
      "   10",
      "  100",
      "      0.03      0.08   30",
      "END",
  };
  if (line >= 0) lines[static_cast<std::size_t>(line)] = card;
  std::string deck;
  for (const std::string& l : lines) deck += l + line_end;
  return deck;
}

constexpr int option_line = 0;
constexpr int title_line = 1;
constexpr int count_line = 2;
constexpr int point_line = 3;
constexpr int level_line = 6;
constexpr int economic_line = 8;

struct CardForm {
  int line;
  std::string card;
};

TEST(DeckCheckRoutes, CardsOfEveryForm) {
  const CardForm forms[] = {
      {-1, ""},
      {option_line, "    0"},
      {option_line, "1"},
      {option_line, "   +1"},
      {option_line, "  1.0"},
      {option_line, "    1    "},
      {option_line, "    1  x"},
      {option_line, "\xEF\xBB\xBF    1"},
      {title_line, "END OF THE WORLD"},
      {title_line, " END"},
      {title_line, "end"},
      {title_line, "A TITLE OF EIGHTY COLUMNS AND MORE, WITH A SEQUENCE FIELD         00000010"},
      {title_line, "A TITLE\tWITH A TAB"},
      {title_line, "A TITLE\rWITH A CARRIAGE RETURN"},
      {title_line, "A TITLE WITH A BYTE \xE2\x80\x94 FROM A WORD PROCESSOR"},
      {title_line, "12.5 30"},
      {title_line, ""},
      {count_line, "    3    2   x"},
      {count_line, "    3,2"},
      {count_line, "    3 2"},
      {count_line, "   03   02"},
      {count_line, "   -3    2"},
      {count_line, "   16    2"},
      {count_line, "    3    9"},
      {count_line, "    1    2"},
      {count_line, "    3   -1"},
      {count_line, "    3\t2"},
      {count_line, "    3"},
      {count_line, "    3    2" + std::string(62, ' ') + "00000030"},
      {point_line, "      50.0       1.0   "},
      {point_line, "      5000       1.0"},
      {point_line, "      50.0        10"},
      {point_line, "     050.0    001.00"},
      {point_line, "     -50.0      +1.0"},
      {point_line, "      50.0"},
      {point_line, "      50"},
      {point_line, ""},
      {point_line, "50.0,1.0"},
      {point_line, "      50,0       1.0"},
      {point_line, "      50.0      1.0 "},
      {point_line, "       5 0       1.0"},
      {point_line, "      50.0\t1.0"},
      {point_line, "1234567890123456789012345"},
      {point_line, "     50.00123.0"},
      {point_line, "      50.0       1.0."},
      {point_line, "      50.       1.0 "},
      {point_line, "     50.00      1.0"},
      {point_line, "      50.0 1.0     9"},
      {point_line, "    1.0E01       1.0"},
      {point_line, "     1.5+2       1.0"},
      {point_line, "      50.0    3.4e38"},
      {point_line, "1234567890        1."},
      {point_line, "         .         -"},
      {point_line, "         +       -.0"},
      {point_line, "      50.0       1.0\r"},
      {point_line, "      50.0\r       1.0"},
      {point_line, "     150.0       1.0"},
      {point_line, "      50.0      -1.0"},
      {point_line, "      50.0    1.0 x"},
      {point_line, "      50.0       1.0" + std::string(52, ' ') + "00000040"},
      {point_line, "      50.0       1.0" + std::string(52, ' ') + "    x   "},
      {point_line, "      50.0       1.0" + std::string(100, ' ')},
      {level_line, "    0"},
      {level_line, "   -1"},
      {level_line, "    1"},
      {level_line, "10000"},
      {level_line, "   10   "},
      {level_line, "  1.0"},
      {level_line, "   1 0"},
      {level_line, ""},
      {economic_line, "      0.03      0.08   30   "},
      {economic_line, "      0.03      0.08    0"},
      {economic_line, "      0.03      0.00   30"},
      {economic_line, "      0.03     -1.00   30"},
      {economic_line, "      0.03       8.0   30"},
      {economic_line, "         3         8   30"},
      {economic_line, "      0.03      0.08   81"},
      {economic_line, "      0.03      0.08  -30"},
      {economic_line, "      1.00     -0.50   80"},
      {economic_line, "    3.0E38      0.08   30"},
      {economic_line, "      0.03   1.0E-30   30"},
      {economic_line, "      0.03      0.08"},
      {economic_line, "0.03,0.08,30"},
      {economic_line, "      0.03      0.08   3 0"},
      {economic_line, "      0.03      0.08   30 x"},
      {economic_line, "1.2345678901.2345678930"},
  };
  for (const CardForm& form : forms) {
    for (const char* line_end : {"\n", "\r\n"}) {
      const std::string deck = deck_with(form.line, form.card, line_end);
      SCOPED_TRACE(deck);
      EXPECT_EQ(difference(deck), "");
    }
  }
}

// Economic cards across the ranges' edges, each on a case whose levels
// remove something (the reductions the section multiplies are not 0).
TEST(DeckCheckRoutes, EconomicCardsAtTheRangesEdges) {
  const char* rates[] = {"0.0",   "-0.0",    "0.0000009", "0.000001", "-0.4999", "-0.5", "-0.5001",
                         "1.0",   "1.0001",  "-1.0",      "-0.9999",  "3.0E38",  "1.0E-45", "2.0",
                         "0.08",  "-0.02"};
  const char* lives[] = {"0", "1", "30", "80", "-1"};
  const char* damages[] = {"      22.0", "    3.0E38", "    1.0E30"};
  for (const char* damage : damages) {
    for (const char* g : rates) {
      for (const char* i : rates) {
        for (const char* n : lives) {
          char card[64];
          std::snprintf(card, sizeof card, "%10s%10s%5s", g, i, n);
          std::string deck = deck_with(economic_line, card);
          const std::string plain_damage = "      22.0";
          deck.replace(deck.find(plain_damage), plain_damage.size(), damage);
          SCOPED_TRACE(deck);
          ASSERT_EQ(difference(deck), "");
        }
      }
    }
  }
}

// A deck of several cases with characters put in, put over and taken out
// at random, lines cut, widened and numbered.
TEST(DeckCheckRoutes, DecksChangedAtRandom) {
  std::mt19937 random(34);
  const std::string alphabet = std::string(" 0123456789.+-,\t\rEeD#xA\x1a\xe2") + std::string(1, '\0');
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  for (int round = 0; round < 1500; ++round) {
    // The case of deck_with, between the option card and the END card.
    const std::string base = deck_with(-1, "");
    const std::string one_case = base.substr(6, base.size() - 6 - 4);
    std::string deck = "    1\n";
    for (std::size_t k = 0, cases = 1 + pick(4); k < cases; ++k) deck += one_case;
    deck += "END\n";
    for (std::size_t changes = 1 + pick(6); changes > 0; --changes) {
      const std::size_t at = pick(deck.size());
      const char c = alphabet[pick(alphabet.size())];
      switch (pick(5)) {
        case 0: deck.insert(at, 1, c); break;
        case 1: deck[at] = c; break;
        case 2: deck.erase(at, 1); break;
        case 3: deck.insert(at, std::string(pick(70), ' ')); break;
        default: deck.insert(deck.find('\n', at) == std::string::npos ? deck.size() : deck.find('\n', at),
                             std::string(72, ' ').substr(0, 60 + pick(12)) + std::to_string(10 + round));
      }
    }
    SCOPED_TRACE(deck);
    ASSERT_EQ(difference(deck), "");
  }
}

}  // namespace
}  // namespace floodeval::analysis
