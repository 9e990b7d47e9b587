#include "analysis/decks/deck_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/check/deck_check.h"
#include "recordio/input_editing.h"

namespace floodeval::analysis {
namespace {

float from_bits(std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::uint32_t bits_of(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// A field's columns as the record layer reads them.
struct Columns {
  std::string_view text;
  std::size_t at = 0;
  int peek() const { return at < text.size() ? static_cast<unsigned char>(text[at]) : '\n'; }
  void advance() { ++at; }
};

// What a run stores from the text right-justified in its field.
recordio::Converted<float> read_back(const std::string& text, int w, int d) {
  const std::string columns = std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
  Columns source{columns};
  return recordio::converted_real(recordio::read_numeric_field(source, w).view(), d);
}

// The significant digits of a punched text: "1.5E-40" -> 2, ".0050" -> 1.
int significant_digits(std::string_view text) {
  std::string digits;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == 'E' || (k > 0 && (c == '-' || c == '+'))) break;
    if (c >= '0' && c <= '9') digits += c;
  }
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  return static_cast<int>(digits.size());
}

int shortest_digits(float v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  const std::string_view all(text, static_cast<std::size_t>(r.ptr - text));
  return significant_digits(all.substr(0, all.find('e')));
}

struct RealCase {
  std::uint32_t bits;
  int width;
  int decimals;
  int room;
  const char* expected;  // nullptr: cannot be punched
};

void PrintTo(const RealCase& c, std::ostream* os) {
  *os << from_bits(c.bits) << " (0x" << std::hex << c.bits << std::dec << ") in F" << c.width << "." << c.decimals
      << " room " << c.room;
}

class PunchReal : public testing::TestWithParam<RealCase> {};

TEST_P(PunchReal, GivesTheTextThatReadsBack) {
  const RealCase& c = GetParam();
  const float v = from_bits(c.bits);
  const std::optional<std::string> text = punch_real(v, c.width, c.decimals, c.room);
  if (c.expected == nullptr) {
    EXPECT_FALSE(text.has_value()) << *text;
    return;
  }
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, c.expected);
  const auto back = read_back(*text, c.width, c.decimals);
  EXPECT_FALSE(back.error);
  EXPECT_EQ(bits_of(back.value), c.bits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PunchReal,
    testing::Values(
        // The values of decks: a point always, no zero before it.
        RealCase{0x3FC00000, 10, 2, 10, "1.5"},        // 1.5
        RealCase{0x42480000, 10, 2, 10, "50."},        // 50
        RealCase{0x3D4CCCCD, 10, 2, 10, ".05"},        // 0.05f
        RealCase{0x3E428F5C, 10, 2, 10, ".19"},        // 0.19f
        RealCase{0x3CF5C28F, 10, 0, 10, ".03"},        // 0.03f, a rate
        RealCase{0xBF000000, 10, 2, 10, "-.5"},        // -0.5
        RealCase{0x00000000, 10, 2, 10, "0."},         // +0
        RealCase{0x00000000, 10, 2, 1, nullptr},       // no room for the point
        RealCase{0x447A0000, 10, 2, 10, "1000."},      // fixed while it fits
        RealCase{0x49B71B00, 10, 2, 10, "1500000."},   // 1.5e6
        RealCase{0x3727C5AC, 10, 2, 10, ".00001"},     // 1e-5f
        RealCase{0x3089705F, 10, 2, 10, ".000000001"}, // 1e-9f: all ten columns
        RealCase{0x3089705F, 10, 2, 9, "1.E-9"},       // the same in nine
        RealCase{0x2EDBE6FF, 10, 2, 10, ".1E-9"},      // 1e-10f: the shorter exponent
        // Exponent forms carry their point, so the implied decimals never apply.
        RealCase{0x7E967699, 10, 2, 10, "1.E38"},      // 1e38f
        RealCase{0x7F7FC99E, 10, 2, 10, "3.4E38"},     // 3.4e38f
        RealCase{0x7F7FFFFF, 10, 2, 10, nullptr},      // the largest single: 3.4028235E38
        // The largest that fits: 3.40282E38 is the only six-digit decimal
        // between it and the largest single (3.40283E38 overflows), and
        // seven digits take eleven columns.
        RealCase{0x7F7FFFEE, 10, 2, 10, "3.40282E38"},
        RealCase{0x7F7FFFEF, 10, 2, 10, nullptr},
        RealCase{0xFF7FFF8B, 10, 2, 10, "-3.4028E38"},  // with a sign, five digits
        // Subnormals read back without error.
        RealCase{0x00000001, 10, 2, 10, "1.E-45"},     // the smallest
        RealCase{0x000116C2, 10, 2, 10, "1.E-40"},     // 1e-40f
        RealCase{0x007FFFFF, 10, 2, 10, nullptr},      // the largest: 1.1754942E-38
        RealCase{0x00800000, 10, 2, 10, nullptr},      // the smallest normal: 1.1754944E-38
        RealCase{0x007FFFE1, 10, 2, 10, "1.17549-38"}, // the largest below it that fits
        // Values that need every digit.
        RealCase{0x3F800001, 10, 2, 10, "1.0000001"},   // the single after 1
        RealCase{0xBF9E0651, 10, 2, 10, "-1.2345678"},  // sign and eight digits: all ten
        RealCase{0x497C6C2F, 10, 2, 10, "1033922.94"},  // nine digits
        RealCase{0x497C6C2F, 10, 2, 9, nullptr},        // ... which need ten columns
        RealCase{0x4B7FFFFF, 10, 2, 10, "16777215."},   // 2^24 - 1
        // Only without the exponent letter does it fit.
        RealCase{0x374F2040, 10, 2, 10, "1.234567-5"},  // 1.234567e-5f
        RealCase{0x374F2040, 11, 2, 11, "1.234567E-5"},
        // Never a negative zero, an infinity or a NaN.
        RealCase{0x80000000, 10, 2, 10, nullptr}, RealCase{0x7F800000, 10, 2, 10, nullptr},
        RealCase{0xFF800000, 10, 2, 10, nullptr}, RealCase{0x7FC00000, 10, 2, 10, nullptr}));

// Random singles of every exponent, and values of the size decks hold: a
// punched text always reads back bit for bit in its field and has its
// point; it never has more digits than the shortest text of the value;
// and a deck's values are never refused.
TEST(PunchReal, EveryTextReadsBackInBothLayouts) {
  std::mt19937 random(20261220);
  for (const int decimals : {2, 0}) {
    int punched = 0;
    for (int k = 0; k < 200000; ++k) {
      const float v = from_bits(static_cast<std::uint32_t>(random()));
      if (!std::isfinite(v) || (v == 0 && std::signbit(v))) continue;
      const std::optional<std::string> text = punch_real(v, 10, decimals, 10);
      if (!text) continue;
      ++punched;
      ASSERT_LE(text->size(), 10u) << v;
      ASSERT_NE(text->find('.'), std::string::npos) << *text;
      const auto back = read_back(*text, 10, decimals);
      ASSERT_FALSE(back.error) << *text;
      ASSERT_EQ(bits_of(back.value), bits_of(v)) << v << " punched as " << *text;
      ASSERT_LE(significant_digits(*text), shortest_digits(v)) << v << " punched as " << *text;
    }
    // Random bits are mostly far too large or too small for ten columns.
    EXPECT_GT(punched, 5000);
    std::uniform_real_distribution<float> deck_size(0.001f, 1000000.0f);
    for (int k = 0; k < 200000; ++k) {
      const float v = k % 2 == 0 ? deck_size(random) : std::round(deck_size(random) * 100) / 100;
      const std::optional<std::string> text = punch_real(v, 10, decimals, 10);
      ASSERT_TRUE(text.has_value()) << v;
      const auto back = read_back(*text, 10, decimals);
      ASSERT_EQ(bits_of(back.value), bits_of(v)) << v << " punched as " << *text;
      ASSERT_LE(significant_digits(*text), shortest_digits(v)) << v << " punched as " << *text;
    }
  }
}

TEST(PunchInteger, FitsItsColumns) {
  EXPECT_EQ(punch_integer(0, 5), "0");
  EXPECT_EQ(punch_integer(10, 5), "10");
  EXPECT_EQ(punch_integer(-1, 5), "-1");
  EXPECT_EQ(punch_integer(99999, 5), "99999");
  EXPECT_EQ(punch_integer(-9999, 5), "-9999");
  EXPECT_EQ(punch_integer(100000, 5), std::nullopt);
  EXPECT_EQ(punch_integer(-10000, 5), std::nullopt);
  EXPECT_EQ(punch_integer(std::numeric_limits<std::int32_t>::min(), 5), std::nullopt);
}

// --- whole decks

struct CaseValues {
  std::string title;
  std::vector<DeckPoint> points;
  std::vector<std::int32_t> years;
  bool economics = false;
  float g = 0, i = 0;
  std::int32_t n = 0;
};

WrittenDeck deck_of(std::int32_t pvopt, const std::vector<CaseValues>& values) {
  std::vector<DeckCase> cases;
  for (const CaseValues& c : values) {
    cases.push_back({c.title.data(), c.title.size(), c.points.data(), c.points.size(), c.years.data(), c.years.size(),
                     c.economics, c.g, c.i, c.n});
  }
  return write_deck(pvopt, cases);
}

const CaseValues example{"FLOOD DAMAGE EXAMPLE",
                         {{50, 0}, {20, 1.5f}, {10, 4}, {4, 9}, {2, 15}, {1, 22}, {0.5f, 30}, {0.19f, 41}, {0.1f, 50}},
                         {10, 100, 500},
                         true,
                         0.03f,
                         0.08f,
                         5};

TEST(WriteDeck, PunchesEveryCardInItsColumns) {
  const WrittenDeck deck = deck_of(1, {example});
  ASSERT_FALSE(deck.fault) << deck.fault->message;
  EXPECT_EQ(deck.bytes,
            "    1\n"
            "FLOOD DAMAGE EXAMPLE\n"
            "    9    3\n"
            "       50.        0.\n"
            "       20.       1.5\n"
            "       10.        4.\n"
            "        4.        9.\n"
            "        2.       15.\n"
            "        1.       22.\n"
            "        .5       30.\n"
            "       .19       41.\n"
            "        .1       50.\n"
            "   10\n"
            "  100\n"
            "  500\n"
            "       .03       .08    5\n"
            "END\n");
  EXPECT_TRUE(check_deck(deck.bytes).empty());
}

TEST(WriteDeck, DamageOnlyCasesHaveNoEconomicCard) {
  const WrittenDeck deck = deck_of(0, {{"  INDENTED TITLE   ", {{10, 1}, {1, 5}}, {}}, {"", {}, {50}}});
  ASSERT_FALSE(deck.fault) << deck.fault->message;
  // Leading blanks are columns of the title; trailing ones are dropped.
  EXPECT_EQ(deck.bytes, "    0\n  INDENTED TITLE\n    2    0\n       10.        1.\n        1.        5.\n\n    0    1\n   50\nEND\n");
}

// A field after the first that filled its columns with a digit in front
// would run on from the field before it: it keeps a blank column, or does
// not fit. A sign in front is no digit.
TEST(WriteDeck, KeepsFieldsApart) {
  const float nine_digits = from_bits(0x497C6C2F);  // "1033922.94"
  const float signed_eight = from_bits(0xBF9E0651);  // "-1.2345678"
  WrittenDeck deck = deck_of(0, {{"T", {{nine_digits, signed_eight}}, {}}});
  ASSERT_FALSE(deck.fault) << deck.fault->message;
  EXPECT_NE(deck.bytes.find("\n1033922.94-1.2345678\n"), std::string::npos) << deck.bytes;
  // The check finds the values odd (a frequency above 100, a negative
  // damage), but not their columns.
  for (const Finding& f : check_deck(deck.bytes)) EXPECT_EQ(f.message.find("goes on in column"), std::string::npos);
  for (const DeckPoint p : {DeckPoint{1.5f, nine_digits}, DeckPoint{nine_digits, nine_digits}}) {
    deck = deck_of(0, {{"T", {p}, {}}});
    ASSERT_TRUE(deck.fault);
    EXPECT_EQ(deck.fault->field, 1);
    EXPECT_NE(deck.fault->message.find("with a blank column before it"), std::string::npos) << deck.fault->message;
  }
}

struct FaultCase {
  const char* what;
  std::int32_t pvopt;
  CaseValues values;
  std::size_t case_number;
  DeckCard card;
  std::size_t card_number;
  int field;
  const char* message_part;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class WriteDeckFault : public testing::TestWithParam<FaultCase> {};

TEST_P(WriteDeckFault, NamesCaseCardAndField) {
  const FaultCase& c = GetParam();
  const WrittenDeck deck = deck_of(c.pvopt, {example, c.values});
  ASSERT_TRUE(deck.fault);
  EXPECT_TRUE(deck.bytes.empty());
  EXPECT_EQ(deck.fault->case_number, c.case_number);
  EXPECT_EQ(deck.fault->card, c.card);
  EXPECT_EQ(deck.fault->card_number, c.card_number);
  EXPECT_EQ(deck.fault->field, c.field);
  EXPECT_NE(deck.fault->message.find(c.message_part), std::string::npos) << deck.fault->message;
}

CaseValues with(CaseValues c, void (*change)(CaseValues&)) {
  change(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteDeckFault,
    testing::Values(
        FaultCase{"option too wide", 100000, example, 0, DeckCard::option, 0, 0, "PVOPT 100000 does not fit in columns 1-5 (I5)"},
        FaultCase{"END title", 1, with(example, [](CaseValues& c) { c.title = "END OF STUDY"; }), 2, DeckCard::title, 0, -1,
                  "would be read as the END card"},
        FaultCase{"END alone", 1, with(example, [](CaseValues& c) { c.title = "END  "; }), 2, DeckCard::title, 0, -1,
                  "END card"},
        FaultCase{"line end in title", 1, with(example, [](CaseValues& c) { c.title = "TWO\nLINES"; }), 2,
                  DeckCard::title, 0, -1, "line end"},
        FaultCase{"control character", 1, with(example, [](CaseValues& c) { c.title = "BELL\a"; }), 2, DeckCard::title,
                  0, -1, "0x07"},
        FaultCase{"tab in title", 1, with(example, [](CaseValues& c) { c.title = "A\tB"; }), 2, DeckCard::title, 0, -1,
                  "holds a tab, which a run takes as one column but a report shows as a move to the next tab stop"},
        FaultCase{"81 columns", 1, with(example, [](CaseValues& c) { c.title = std::string(81, 'X'); }), 2,
                  DeckCard::title, 0, -1, "81 columns, more than the 80"},
        FaultCase{"16 points", 1, with(example, [](CaseValues& c) { c.points.resize(16); }), 2, DeckCard::count, 0, 0,
                  "NPT 16 is above the limit of 15 points"},
        FaultCase{"6 levels", 1, with(example, [](CaseValues& c) { c.years = {1, 2, 3, 4, 5, 6}; }), 2, DeckCard::count,
                  0, 1, "NLEV 6 is above the limit of 5 levels"},
        FaultCase{"too many digits", 1, with(example, [](CaseValues& c) { c.points[2].dmg = 1.2345678e-30f; }), 2,
                  DeckCard::point, 3, 1, "DMG 1.2345678e-30 has no text that fits in columns 11-20 (F10.2)"},
        FaultCase{"negative zero", 1, with(example, [](CaseValues& c) { c.points[0].freq = -0.0f; }), 2,
                  DeckCard::point, 1, 0, "FREQ -0 cannot be punched"},
        FaultCase{"infinity", 1,
                  with(example, [](CaseValues& c) { c.points[8].freq = std::numeric_limits<float>::infinity(); }), 2,
                  DeckCard::point, 9, 0, "FREQ inf is not a number"},
        FaultCase{"return period too wide", 1, with(example, [](CaseValues& c) { c.years[1] = 123456; }), 2,
                  DeckCard::level, 2, 0, "YEARS 123456 does not fit in columns 1-5 (I5)"},
        FaultCase{"81 years", 1, with(example, [](CaseValues& c) { c.n = 81; }), 2, DeckCard::economic, 0, 2,
                  "N 81 is above the limit of 80 years"},
        FaultCase{"rate as NaN", 1,
                  with(example, [](CaseValues& c) { c.i = std::numeric_limits<float>::quiet_NaN(); }), 2,
                  DeckCard::economic, 0, 1, "I nan"},
        FaultCase{"economics missing", 1, with(example, [](CaseValues& c) { c.economics = false; }), 2,
                  DeckCard::economic, 0, -1, "every case needs its economic card"},
        FaultCase{"economics without the option", 0, with(example, [](CaseValues& c) { c.economics = false; }), 1,
                  DeckCard::economic, 0, -1, "PVOPT is 0"}));

TEST(WriteDeck, FaultTextNamesCaseAndCard) {
  EXPECT_EQ(fault_text({3, DeckCard::point, 2, 1, "DMG x"}), "case 3, point card 2: DMG x");
  EXPECT_EQ(fault_text({1, DeckCard::economic, 0, 2, "N x"}), "case 1, the economic card: N x");
  EXPECT_EQ(fault_text({0, DeckCard::option, 0, 0, "PVOPT x"}), "the option card: PVOPT x");
}

}  // namespace
}  // namespace floodeval::analysis
