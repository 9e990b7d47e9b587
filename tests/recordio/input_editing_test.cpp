// Input fields (Iw, Fw.d, Aw): the field readers, the integer and real
// conversions, and the decimal scaling under the real conversion.
#include "recordio/input_editing.h"

#include <gtest/gtest.h>

#include "runtime/termination.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/decimal_conversion.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {
namespace {

using namespace std::string_view_literals;

// One record in a string; past its text the record ends in a line feed.
class StringSource {
 public:
  explicit StringSource(std::string_view text) : text_(text) {}
  int peek() const {
    return position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : '\n';
  }
  void advance() { ++position_; }
  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The same record, offering its characters in place where a field fits
// before the end of the text, as a unit's buffer does.
class BufferSource : public StringSource {
 public:
  explicit BufferSource(std::string_view text) : StringSource(text), text_(text) {}
  const char* contiguous(int w) const {
    return position() + static_cast<std::size_t>(w) <= text_.size() ? text_.data() + position() : nullptr;
  }
  void advance_by(int n) {
    for (int i = 0; i < n; ++i) advance();
  }

 private:
  std::string_view text_;
};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A seeded generator, so that random records are the same on every run.
struct Random {
  std::uint64_t state;
  std::uint64_t below(std::uint64_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % n;
  }
  // `length` characters drawn from `alphabet`.
  std::string text(std::string_view alphabet, std::uint64_t length) {
    std::string made;
    for (std::uint64_t i = 0; i < length; ++i) made += alphabet[below(alphabet.size())];
    return made;
  }
};

// The correctly rounded single of a decimal text, as the C library gives it.
std::uint32_t nearest_single(const char* text) { return bits(std::strtof(text, nullptr)); }

struct NumericFieldCase {
  std::string_view record;
  int w;
  std::string_view text;   // what the field hands on
  std::size_t position;    // where the next field starts
};

TEST(NumericFieldReader, CollectsTheSignificantCharacters) {
  const NumericFieldCase cases[] = {
      {"  1 2", 5, "12", 5},
      {"1 2  ", 5, "12", 5},
      {"\t1\t2", 5, "12", 4},
      {"12 345    ", 10, "12345", 10},
      {"     ", 5, "", 5},
      // Leading zeros go until something is collected, a sign included.
      {"00120", 5, "120", 5},
      {"0 0 5", 5, "5", 5},
      {"-0012", 5, "-0012", 5},
      {"0.050", 10, ".050", 5},
      // No more than w columns, wherever the digits stand.
      {"123456", 5, "12345", 5},
      {"    123", 5, "1", 5},
      // A comma is consumed and ends the field, also as its last column.
      {"3,2", 5, "3", 2},
      {",12", 5, "", 1},
      {"1234,5", 5, "1234", 5},
      {"12345,6", 5, "12345", 5},
      // The record end is left for every later field to find.
      {"12\r\n", 5, "12", 2},
      {"12", 5, "12", 2},
      {"", 5, "", 0},
      // Signs, points, letters and high bytes are collected unchanged.
      {"-1.5E+2", 10, "-1.5E+2", 7},
      {"1\xE9" "2", 5, "1\xE9" "2", 3},
  };
  for (const auto& c : cases) {
    StringSource source(c.record);
    const NumericField field = read_numeric_field(source, c.w);
    EXPECT_EQ(field.view(), c.text) << '"' << c.record << "\" w=" << c.w;
    EXPECT_EQ(source.position(), c.position) << '"' << c.record << "\" w=" << c.w;
  }
}

// Taken in place or character by character, a field is the same: random
// records of the characters the reader tells apart, read field after
// field at random widths.
TEST(NumericFieldReader, InPlaceAgreesWithCharacterByCharacter) {
  constexpr std::string_view alphabet = " \t0123456789,.-+E\r\n\xE9";
  Random random{1};
  int in_place = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const std::string record = random.text(alphabet, random.below(40));
    StringSource by_character(record);
    BufferSource by_buffer(record);
    for (int field = 0; field < 6; ++field) {
      const int w = 1 + static_cast<int>(random.below(12));
      if (by_buffer.contiguous(w) != nullptr) ++in_place;
      const NumericField a = read_numeric_field(by_character, w);
      const NumericField b = read_numeric_field(by_buffer, w);
      ASSERT_EQ(a.view(), b.view()) << '"' << record << "\" field " << field << " w=" << w;
      ASSERT_EQ(by_character.position(), by_buffer.position()) << '"' << record << '"';
    }
  }
  EXPECT_GT(in_place, 10000);  // the in-place route was taken
}

// Reader and conversion in turn, field after field, as a read statement does.
std::vector<std::int32_t> read_integers(std::string_view record, int count, int w) {
  StringSource source(record);
  std::vector<std::int32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(integer_conversion(read_numeric_field(source, w).view()));
  return values;
}

std::vector<std::uint32_t> read_reals(std::string_view record, int count, int w, int d) {
  StringSource source(record);
  std::vector<std::uint32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(bits(real_conversion(read_numeric_field(source, w).view(), d)));
  return values;
}

TEST(NumericFieldReader, BlankAndShortRecordsReadZero) {
  EXPECT_EQ(read_integers("", 2, 5), (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(read_integers("          ", 2, 5), (std::vector<std::int32_t>{0, 0}));
  EXPECT_EQ(read_reals("", 2, 10, 2), (std::vector<std::uint32_t>{0, 0}));
  // A 9-column point card: the record ends inside the first field.
  EXPECT_EQ(read_reals("     50.0", 2, 10, 2), (std::vector<std::uint32_t>{nearest_single("50"), 0}));
  EXPECT_EQ(read_integers("    3", 2, 5), (std::vector<std::int32_t>{3, 0}));
}

TEST(NumericFieldReader, CommaMovesTheRestOneFieldOn) {
  EXPECT_EQ(read_integers("3,2", 2, 5), (std::vector<std::int32_t>{3, 2}));
  // A comma right after a full field is a field of its own, and empty.
  EXPECT_EQ(read_integers("    1,   2", 3, 5), (std::vector<std::int32_t>{1, 0, 2}));
  // Neither piece shows a point, so both take the implied decimals.
  EXPECT_EQ(read_reals("1,5", 2, 10, 2), (std::vector<std::uint32_t>{nearest_single("0.01"), nearest_single("0.05")}));
}

struct IntegerCase {
  std::string_view text;
  std::int32_t expected;
};

TEST(IntegerConversion, Values) {
  const IntegerCase cases[] = {
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"0", 0},
      {"-0", 0},
      {"12", 12},
      {"+12", 12},
      {"-12", -12},
      {"0012", 12},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      // Radix form: r#digits, an empty or zero prefix meaning 16.
      {"8#17", 15},
      {"-8#17", -15},
      {"#FF", 255},
      {"#ff", 255},
      {"0#Ff", 255},
      {"2#1011", 11},
      {"10#99", 99},
      {"36#Zz", 35 * 36 + 35},
      {"8#", 0},
      {"#", 0},
      // The 32-bit pattern is the value, negated as a whole.
      {"#7FFFFFFF", 2147483647},
      {"#FFFFFFFF", -1},
      {"-#1", -1},
      {"-#FFFFFFFF", 1},
      {"#80000000", std::numeric_limits<std::int32_t>::min()},
      {"-#80000000", std::numeric_limits<std::int32_t>::min()},
      {"2#11111111111111111111111111111111", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(integer_conversion(c.text), c.expected) << '"' << c.text << '"';
}

struct RealCase {
  std::string_view text;
  int d;
  const char* nearest;  // a text whose correctly rounded single is expected
};

TEST(RealConversion, ValuesAreTheNearestSingle) {
  const RealCase cases[] = {
      {"", 2, "0"},
      {"12345", 2, "123.45"},
      {"123.4", 2, "123.4"},
      {"-.5", 2, "-0.5"},
      {"5.", 2, "5"},
      {"+5.", 2, "5"},
      {"12.5", 2, "12.5"},
      {"12345", 0, "12345"},
      {".05", 0, "0.05"},
      {"0.05", 0, "0.05"},
      {"5", 0, "5"},
      // Zeros count once a non-zero digit has come, and after the point.
      {"100", 2, "1"},
      {"0012", 2, "0.12"},
      {"000123.45", 2, "123.45"},
      {"0.000123", 0, "0.000123"},
      {".0000000000000000000001", 0, "1e-22"},
      {"1.000", 2, "1"},
      // Beyond 18 digits the digits are cut, but before the point they
      // still count for the magnitude.
      {"1234567890123456789012", 0, "1234567890123456789012"},
      {"12345678901234567890.5", 2, "12345678901234567890.5"},
      {"0.333333333333333333333333", 0, "0.3333333333333333"},
      // Exponents, with and without a letter.
      {"1.5E2", 0, "150"},
      {"1.5e2", 0, "150"},
      {"1.5D2", 0, "150"},
      {"1.5d2", 0, "150"},
      {"1.5E+2", 0, "150"},
      {"1.5+2", 0, "150"},
      {"1.5+3", 0, "1500"},
      {"1.5-3", 0, "0.0015"},
      {"1.5E-3", 0, "0.0015"},
      {"-1.5D-03", 0, "-0.0015"},
      // Implied decimals apply with an exponent too, but not with a point.
      {"15E1", 2, "1.5"},
      {"12.5E1", 2, "125"},
      {"1E39", 2, "1e37"},
      // Range: the largest single, and the smallest subnormals.
      {"340282346638528859811704183484516925440", 0, "3.4028234663852886e38"},
      {"1.0E-40", 0, "1.0E-40"},
      {"1.4E-45", 0, "1.4E-45"},
      {"7.1E-46", 0, "7.1E-46"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(real_conversion(c.text, c.d)), nearest_single(c.nearest))
        << '"' << c.text << "\" d=" << c.d;
  }
}

TEST(RealConversion, ZeroIsAlwaysPositive) {
  const std::string_view texts[] = {
      "", "+", "-", ".", "-.", "0", "-0", "-.0", "-0.000E5", "E5", "-D-7",
      // Below the single range, down to the clamp of the exponent; an
      // underflow to zero loses its sign as well.
      "1.0E-50", "-1.0E-50", "7.0E-46", "1E-400", "1E-99999",
  };
  for (std::string_view text : texts) EXPECT_EQ(bits(real_conversion(text, 2)), 0u) << '"' << text << '"';
}

TEST(RealConversion, RoundsThroughDouble) {
  // 1.00000005960464478 lies 4.6e-19 above 1 + 2^-24, the midpoint of 1 and
  // its successor: the nearest single is 1 + 2^-23, but the double is the
  // midpoint itself, which goes to the even single, 1.
  EXPECT_EQ(nearest_single("1.00000005960464478"), 0x3F800001u);
  EXPECT_EQ(bits(real_conversion("1.00000005960464478", 0)), 0x3F800000u);
  // 1.00000017881393432 lies 6.2e-19 below 1 + 3·2^-24: the nearest single
  // is 1 + 2^-23, the double is the midpoint, and the even single above wins.
  EXPECT_EQ(nearest_single("1.00000017881393432"), 0x3F800001u);
  EXPECT_EQ(bits(real_conversion("1.00000017881393432", 0)), 0x3F800002u);
}

TEST(RealConversion, JustAboveTheLargestSingle) {
  // The doubles there are F = 0x1.fffffep127, F + 2^75, F + 2^76...: the
  // first two give F, the third is refused (see the errors below).
  EXPECT_EQ(bits(real_conversion("3.4028234663852887E38", 0)), 0x7F7FFFFFu);  // F as a double
  EXPECT_EQ(bits(real_conversion("3.4028234663852889E38", 0)), 0x7F7FFFFFu);  // F + 2^75 as a double
}

// The number of the run-time error a conversion raises; 0 for none.
template <class Convert>
int raised_number(Convert convert) {
  try {
    convert();
  } catch (const runtime::Ending& e) {
    return e.kind == runtime::Ending::Kind::run_time_error ? e.code : -1;
  }
  return 0;
}

struct ErrorCase {
  std::string_view text;
  const char* report;  // the part of the report that names the error
};

const std::vector<ErrorCase>& integer_error_cases() {
  static const std::vector<ErrorCase> cases = {
      {"1-2", "F6101: READ\\("},
      {"12A", "F6101: READ\\("},
      {"1.0", "F6101: READ\\("},
      {"--1", "F6101: READ\\("},
      {"8#8", "F6101: READ\\("},
      // Magnitude 2^31 or more, or a carry out of 32 bits in either form.
      {"2147483648", "F6100: READ\\("},
      {"-2147483648", "F6100: READ\\("},
      {"99999999999", "F6100: READ\\("},
      {"#100000000", "F6100: READ\\("},
      {"8#1#2", "F6302: READ\\("},
      {"1#0", "F6303: READ\\("},
      {"37#0", "F6303: READ\\("},
  };
  return cases;
}

const std::vector<ErrorCase>& real_error_cases() {
  static const std::string too_long(101, '1');
  static const std::vector<ErrorCase> cases = {
      {"..", "F6102: READ\\("},
      {"-..5", "F6102: READ\\("},
      {"1.5.2", "F6103: READ\\("},
      {"1.5E", "F6103: READ\\("},
      {"1.5E+", "F6103: READ\\("},
      {"1.5+", "F6103: READ\\("},
      {"12A", "F6103: READ\\("},
      {"1\0"sv, "F6103: READ\\("},
      {too_long, "F6103: READ\\("},
      // The syntax is checked before the value.
      {"1E39X", "F6103: READ\\("},
      {"1.0E39", "F6104: READ\\("},
      {"-1.0E39", "F6104: READ\\("},
      // The nearest single is F, but the value lies some 2^102 above it.
      {"3.4028235E38", "F6104: READ\\("},
      // Past the midpoint of F + 2^75 and F + 2^76, so the double is the latter.
      {"3.4028234663852892E38", "F6104: READ\\("},
      {"1E400", "F6104: READ\\("},
  };
  return cases;
}

// The number the run reports for the case.
int reported_number(const ErrorCase& c) { return std::stoi(std::string(c.report + 1, 4)); }

TEST(InputEditing, IntegerErrors) {
  for (const auto& c : integer_error_cases()) {
    EXPECT_EQ(raised_number([&] { integer_conversion(c.text); }), reported_number(c)) << '"' << c.text << '"';
  }
}

TEST(InputEditing, RealErrors) {
  for (const auto& c : real_error_cases()) {
    EXPECT_EQ(raised_number([&] { real_conversion(c.text, 2); }), reported_number(c)) << '"' << c.text << '"';
  }
}

// The forms that hand the error back give the number the run reports, and
// the value where there is no error.
TEST(ConvertedForms, HandBackTheErrorTheRunWouldReport) {
  for (const auto& c : integer_error_cases()) {
    const auto r = converted_integer(c.text);
    ASSERT_TRUE(r.error.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<int>(*r.error), reported_number(c)) << '"' << c.text << '"';
  }
  for (const auto& c : real_error_cases()) {
    const auto r = converted_real(c.text, 2);
    ASSERT_TRUE(r.error.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(static_cast<int>(*r.error), reported_number(c)) << '"' << c.text << '"';
  }
  EXPECT_EQ(converted_integer("-8#17").value, -15);
  EXPECT_FALSE(converted_integer("-8#17").error.has_value());
  EXPECT_EQ(bits(converted_real("12345", 2).value), bits(123.45f));
  EXPECT_FALSE(converted_real("12345", 2).error.has_value());
}

struct CharacterCase {
  std::string_view record;
  int w;
  std::string_view item;  // the 4 bytes stored
  std::size_t position;
};

TEST(CharacterFieldReader, FillsTheItem) {
  const CharacterCase cases[] = {
      {"END OF RUN", 4, "END ", 4},
      {"eNd,\t", 4, "eNd,", 4},
      {"\t, 1", 4, "\t, 1", 4},
      // Short records: the item is blank-filled and the end stays put.
      {"END", 4, "END ", 3},
      {"AB\r\n", 4, "AB  ", 2},
      {"", 4, "    ", 0},
      // Narrower than the item: blanks on the right.
      {"ABCDEF", 2, "AB  ", 2},
      // Wider: the last four columns of the field.
      {"ABCDEFGH", 6, "CDEF", 6},
      {"ABC", 6, "C   ", 3},
      {"A\nBCDEF", 6, "    ", 1},
  };
  for (const auto& c : cases) {
    StringSource source(c.record);
    char item[4] = {'?', '?', '?', '?'};
    read_character_field(source, c.w, item, 4);
    EXPECT_EQ(std::string_view(item, 4), c.item) << '"' << c.record << "\" w=" << c.w;
    EXPECT_EQ(source.position(), c.position) << '"' << c.record << "\" w=" << c.w;
  }
}

TEST(CharacterFieldReader, ShortTitleCardGivesBlankWords) {
  StringSource source("END");
  std::string words;
  for (int i = 0; i < 20; ++i) {
    char item[4];
    read_character_field(source, 4, item, 4);
    words.append(item, 4);
  }
  EXPECT_EQ(words, "END" + std::string(77, ' '));
}

// In place or character by character, a character field is the same:
// random records, read at random widths into items of four.
TEST(CharacterFieldReader, InPlaceAgreesWithCharacterByCharacter) {
  constexpr std::string_view alphabet = " ABZ09,.\t\r\n\xE9";
  Random random{7};
  int in_place = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    const std::string record = random.text(alphabet, random.below(30));
    StringSource by_character(record);
    BufferSource by_buffer(record);
    for (int field = 0; field < 5; ++field) {
      const int w = 1 + static_cast<int>(random.below(8));
      if (by_buffer.contiguous(w) != nullptr) ++in_place;
      char a[4] = {'?', '?', '?', '?'};
      char b[4] = {'!', '!', '!', '!'};
      read_character_field(by_character, w, a, 4);
      read_character_field(by_buffer, w, b, 4);
      ASSERT_EQ(std::string_view(a, 4), std::string_view(b, 4)) << '"' << record << "\" field " << field << " w=" << w;
      ASSERT_EQ(by_character.position(), by_buffer.position()) << '"' << record << '"';
    }
  }
  EXPECT_GT(in_place, 10000);
}

// Plain fields take a short way: one exact division in double. It must
// give the single the general way gives, bit for bit. Every value of up
// to five digits at every place of the point, with and without a sign and
// with leading zeros; then random values up to and past 2^24 with up to
// nine digits; each with implied decimals from 0 to 9.
TEST(RealConversion, PlainFieldsAgreeWithTheGeneralWay) {
  int plain = 0;
  int compared = 0;
  const auto check = [&](const std::string& text, int d) {
    input_detail::PlainField field;
    float value;
    if (input_detail::scan_plain_field<false>(text.data(), static_cast<int>(text.size()), field) &&
        input_detail::plain_real(field, d, value)) {
      ++plain;
    }
    const Converted<float> general = scaled_real(text, d);
    ASSERT_FALSE(general.error.has_value()) << '"' << text << '"';
    ASSERT_EQ(bits(real_conversion(text, d)), bits(general.value)) << '"' << text << "\" d=" << d;
    ++compared;
  };
  const auto every_form = [&](const std::string& digits, int d) {
    for (std::size_t point = 0; point <= digits.size(); ++point) {
      const std::string with_point = digits.substr(0, point) + "." + digits.substr(point);
      check(with_point, d);
      check("-" + with_point, d);
    }
    check(digits, d);
    check("-" + digits, d);
    check("+00" + digits, d);
  };
  for (int n = 0; n < 100000; ++n) every_form(std::to_string(n), n % 10);
  Random random{3};
  for (int trial = 0; trial < 200000; ++trial) {
    const std::uint64_t n = trial % 2 == 0 ? (1u << 24) - 50000 + random.below(100000) : random.below(1000000000);
    every_form(std::to_string(n), static_cast<int>(random.below(10)));
  }
  // Decimals past seven, and zeros after the point, stay exact as well.
  for (const char* text : {"0.00000001", ".000000123", "1.23456789", "0.0000005", "16777215", "16777216"}) {
    for (int d = 0; d < 10; ++d) check(text, d);
  }
  EXPECT_GT(plain, compared / 3);  // the short way was taken, for two in five
}

// Where the w columns of `record` are read straight from there as a
// plain real (with d implied decimals) or integer, the value and the
// columns taken are what the reader and the conversion give. Counts each
// field so read.
void expect_plain_as_general(const std::string& record, int w, int d, int& plain_reals, int& plain_integers) {
  float real;
  int taken;
  if (read_plain_real(record.data(), w, d, real, taken)) {
    ++plain_reals;
    StringSource source(record);
    const NumericField field = read_numeric_field(source, w);
    const Converted<float> general = scaled_real(field.view(), d);
    ASSERT_FALSE(general.error.has_value()) << '"' << record << "\" w=" << w;
    ASSERT_EQ(bits(real), bits(general.value)) << '"' << record << "\" w=" << w << " d=" << d;
    ASSERT_EQ(static_cast<std::size_t>(taken), source.position()) << '"' << record << "\" w=" << w;
  }
  std::int32_t integer;
  if (read_plain_integer(record.data(), w, integer, taken)) {
    ++plain_integers;
    StringSource source(record);
    const NumericField field = read_numeric_field(source, w);
    const Converted<std::int32_t> general = converted_integer(field.view());
    ASSERT_FALSE(general.error.has_value()) << '"' << record << "\" w=" << w;
    ASSERT_EQ(integer, general.value) << '"' << record << "\" w=" << w;
    ASSERT_EQ(static_cast<std::size_t>(taken), source.position()) << '"' << record << "\" w=" << w;
  }
}

// A plain field read straight from its columns is what the reader and
// the conversion give: the same value and the same columns taken. Random
// records of the characters that make a field plain or not.
TEST(NumericFieldReader, PlainFieldsInPlaceAgreeWithReaderAndConversion) {
  constexpr std::string_view alphabet = "  \t0123456789000..-+,E\r\n#";
  Random random{11};
  int plain_reals = 0;
  int plain_integers = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    const int w = 1 + static_cast<int>(random.below(12));
    const std::string record = random.text(alphabet, static_cast<std::uint64_t>(w));
    const int d = static_cast<int>(random.below(9));
    ASSERT_NO_FATAL_FAILURE(expect_plain_as_general(record, w, d, plain_reals, plain_integers));
  }
  EXPECT_GT(plain_reals, 20000);
  EXPECT_GT(plain_integers, 10000);
}

// Fields as decks punch them: right-justified after a run of blanks of
// every length, the blanks alone, and a record that ends among them or
// after them; blanks and tabs inside too. The in-place reading, which
// passes over leading blanks first, against the reader and conversion.
TEST(NumericFieldReader, PlainFieldsAfterBlanksAgreeWithReaderAndConversion) {
  constexpr std::string_view bodies[] = {"",     "0",     "7",   "-3",    "+12",  "42.69", "-0.25", ".5",
                                         "1.",   "00120", "9 9", "1\t2", "-",    "+.",    "3\r",  "\n",
                                         "12,4", "1E2",   "#7",  "--1",   "0.0376", "123456789", "1234567890"};
  int plain_reals = 0;
  int plain_integers = 0;
  for (const std::string_view body : bodies) {
    for (int blanks = 0; blanks <= 12; ++blanks) {
      for (int w = 1; w <= 12; ++w) {
        std::string record = std::string(static_cast<std::size_t>(blanks), ' ') + std::string(body);
        record.resize(std::max<std::size_t>(record.size(), static_cast<std::size_t>(w)), ' ');
        for (int d = 0; d <= 4; d += 2) {
          ASSERT_NO_FATAL_FAILURE(expect_plain_as_general(record, w, d, plain_reals, plain_integers));
        }
      }
    }
  }
  EXPECT_GT(plain_reals, 3000);
  EXPECT_GT(plain_integers, 1000);
}

// Fields that look plain but are not stay with the general way, errors
// and all.
TEST(NumericFieldReader, FieldsThatAreNotPlainGoTheGeneralWay) {
  float real;
  std::int32_t integer;
  int taken;
  for (std::string_view columns : {"1,5", "1.5E2", "1-2", "..5", "--5", "5-", "1234567890", "8#17", "1.2.3"}) {
    EXPECT_FALSE(read_plain_real(columns.data(), static_cast<int>(columns.size()), 2, real, taken)) << columns;
    EXPECT_FALSE(read_plain_integer(columns.data(), static_cast<int>(columns.size()), integer, taken)) << columns;
  }
  // A point in an I field is the general way's error.
  EXPECT_FALSE(read_plain_integer("  1.0", 5, integer, taken));
  EXPECT_TRUE(read_plain_real("  1.0", 5, 0, real, taken));
  // The record's end ends the field before it.
  ASSERT_TRUE(read_plain_integer(" -12\n345", 8, integer, taken));
  EXPECT_EQ(integer, -12);
  EXPECT_EQ(taken, 4);
}

// A natural number in 32-bit limbs, least significant first: just enough
// to round powers of ten to extended exactly.
using Natural = std::vector<std::uint32_t>;

Natural power_of_ten(int t) {
  Natural n{1};
  for (int i = 0; i < t; ++i) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
      const std::uint64_t v = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
    if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
  }
  return n;
}

int bit_length(const Natural& n) {
  return 32 * static_cast<int>(n.size() - 1) + static_cast<int>(std::bit_width(n.back()));
}
bool bit(const Natural& n, int i) { return (n[static_cast<std::size_t>(i / 32)] >> (i % 32) & 1) != 0; }

// q × 2^e with q's bits beyond the 64 kept folded into `sticky`, rounded to
// nearest, ties to even: the extended value as sign/exponent and significand.
runtime::ExtendedBits round_to_extended(unsigned __int128 q, int e, bool sticky) {
  const auto high = static_cast<std::uint64_t>(q >> 64);
  const int shift = high != 0 ? 64 - std::countl_zero(high) : -std::countl_zero(static_cast<std::uint64_t>(q));
  if (shift <= 0) return {static_cast<std::uint16_t>(e + shift + 63 + 16383), static_cast<std::uint64_t>(q) << -shift};
  std::uint64_t keep = static_cast<std::uint64_t>(q >> shift);
  const unsigned __int128 rest = q & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  e += shift;
  if (rest > half || (rest == half && (sticky || (keep & 1) != 0))) {
    if (++keep == 0) {
      keep = 0x8000000000000000;
      ++e;
    }
  }
  return {static_cast<std::uint16_t>(e + 63 + 16383), keep};
}

// The extended value nearest to 10^t, |t| < 512: the leading bits of 10^t,
// or of 2^k / 10^-t by long division, and the rest as a sticky bit.
runtime::ExtendedBits nearest_power_of_ten(int t) {
  const Natural d = power_of_ten(t < 0 ? -t : t);
  const int length = bit_length(d);
  unsigned __int128 q = 0;
  bool sticky = false;
  if (t >= 0) {
    const int top = length < 100 ? length : 100;
    for (int i = length - 1; i >= length - top; --i) q = q << 1 | (bit(d, i) ? 1 : 0);
    for (int i = length - top - 1; i >= 0; --i) sticky = sticky || bit(d, i);
    return round_to_extended(q, length - top, sticky);
  }
  // 2^k / d with k = length + 99 has 100 bits; r runs through 2^j mod d.
  const int k = length + 99;
  Natural r{1};
  for (int j = 0; j <= k; ++j) {
    if (j > 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : r) {
        const std::uint32_t next = limb >> 31;
        limb = limb << 1 | carry;
        carry = next;
      }
      if (carry != 0) r.push_back(carry);
    }
    Natural difference = r;
    bool borrow = false;
    bool at_least_d = r.size() >= d.size();
    if (at_least_d) {
      for (std::size_t i = 0; i < r.size(); ++i) {
        const std::uint64_t sub = std::uint64_t{i < d.size() ? d[i] : 0} + (borrow ? 1 : 0);
        borrow = r[i] < sub;
        difference[i] = static_cast<std::uint32_t>(r[i] - sub);
      }
      at_least_d = !borrow;
    }
    if (at_least_d) {
      r = difference;
      while (r.size() > 1 && r.back() == 0) r.pop_back();
    }
    q = q << 1 | (at_least_d ? 1 : 0);
  }
  sticky = !(r.size() == 1 && r[0] == 0);
  return round_to_extended(q, -k, sticky);
}

runtime::extended power_of_ten_value(int t) { return runtime::extended::from_bits(nearest_power_of_ten(t)); }

TEST(DecimalScaling, EveryFactorIsTheNearestExtended) {
  // With M = 1 and a single non-zero octal digit, the result is the factor.
  for (int sign : {1, -1}) {
    for (int n = 0, position = 1; n < 3; ++n, position *= 8) {
      for (int k = 1; k <= 7; ++k) {
        const int t = sign * k * position;
        EXPECT_EQ(scale_by_power_of_ten(1, t).bits(), nearest_power_of_ten(t)) << "1e" << t;
      }
    }
  }
  // The rounding itself: 10^-1 rounds up, 10^-2 down; 10^27 is exact.
  EXPECT_EQ(nearest_power_of_ten(-1), (runtime::ExtendedBits{0x3FFB, 0xCCCCCCCCCCCCCCCD}));
  EXPECT_EQ(nearest_power_of_ten(-2), (runtime::ExtendedBits{0x3FF8, 0xA3D70A3D70A3D70A}));
  EXPECT_EQ(nearest_power_of_ten(27), (runtime::ExtendedBits{0x4058, 0xCECB8F27F4200F3A}));
}

TEST(DecimalScaling, ExactProductsCombineThePositions) {
  using runtime::extended;
  EXPECT_EQ(scale_by_power_of_ten(0, 100).bits(), extended::from_integer(0).bits());
  EXPECT_EQ(scale_by_power_of_ten(123, 0).bits(), extended::from_integer(123).bits());
  EXPECT_EQ(scale_by_power_of_ten(1, 17).bits(), nearest_power_of_ten(17));  // 10^1 × 10^16
  EXPECT_EQ(scale_by_power_of_ten(3, 26).bits(),
            extended::from_parts(3 * 1490116119384765625, 26).bits());  // 10^2 × 10^24, exact: 3 × 5^26 × 2^26
  EXPECT_EQ(scale_by_power_of_ten(999999999999999999, 0).bits(),
            extended::from_parts(999999999999999999, 0).bits());
}

struct ScalingCase {
  std::uint64_t m;
  int t;
  std::vector<int> factors;  // powers of ten, in the order they are applied
};

TEST(DecimalScaling, EachProductIsRounded) {
  const ScalingCase cases[] = {
      {123450000000000000, -15, {-7, -8}},
      {123450000000000000, -346, {-2, -24, -320}},
      {999999999999999999, 314, {2, 56, 256}},
      {314159265358979323, 73, {1, 8, 64}},
  };
  for (const auto& c : cases) {
    runtime::extended expected = runtime::extended::from_parts(c.m, 0);
    for (int factor : c.factors) expected = expected * power_of_ten_value(factor);
    EXPECT_EQ(scale_by_power_of_ten(c.m, c.t).bits(), expected.bits()) << c.m << " t=" << c.t;
  }
}

}  // namespace
}  // namespace floodeval::recordio
