#include "analysis/decks/nearest_single.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace floodeval::analysis {
namespace {

std::uint32_t bits_of(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// A double's decimal to `digits` significant digits; by default exact (every
// midpoint between singles is a double).
std::string exact(double v, int digits = 761) {
  char text[800];
  const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, digits - 1);
  return {text, r.ptr};
}

struct Case {
  std::string text;
  SingleText kind;
  std::uint32_t bits;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

class NearestSingleTable : public testing::TestWithParam<Case> {};

TEST_P(NearestSingleTable, GivesTheNearestSingle) {
  const Case& c = GetParam();
  const NearestSingle r = nearest_single(c.text);
  EXPECT_EQ(r.kind, c.kind);
  if (c.kind == SingleText::number) {
    EXPECT_EQ(bits_of(r.value), c.bits);
  }
}

const double two_to_24 = 16777216.0;
const double largest = 0x1.fffffep127;

INSTANTIATE_TEST_SUITE_P(
    Table, NearestSingleTable,
    testing::Values(
        Case{"0.1", SingleText::number, 0x3DCCCCCD}, Case{"-0.5", SingleText::number, 0xBF000000},
        Case{".5", SingleText::number, 0x3F000000}, Case{"5.", SingleText::number, 0x40A00000},
        Case{"+2", SingleText::number, 0x40000000}, Case{"0", SingleText::number, 0x00000000},
        Case{"-0", SingleText::number, 0x80000000}, Case{"0.000e5", SingleText::number, 0x00000000},
        Case{"0.29999998", SingleText::number, 0x3E999999},
        // Midpoints: exactly on one goes to the even single, anything past it beyond.
        Case{"16777217", SingleText::number, 0x4B800000}, Case{"16777219", SingleText::number, 0x4B800002},
        Case{"16777217.000000000000000000001", SingleText::number, 0x4B800001},
        Case{"16777216.999999999999999999999", SingleText::number, 0x4B800000},
        Case{exact(two_to_24 + 1), SingleText::number, 0x4B800000},
        // The ends of the range.
        Case{"3.4028235e38", SingleText::number, 0x7F7FFFFF},
        Case{exact(largest + 0x1p103), SingleText::out_of_range, 0},       // the midpoint to 2^128
        Case{exact(std::nextafter(largest + 0x1p103, 0.0)), SingleText::number, 0x7F7FFFFF},
        Case{"1e39", SingleText::out_of_range, 0}, Case{"1e999999999999", SingleText::out_of_range, 0},
        Case{"1.4e-45", SingleText::number, 0x00000001},
        Case{exact(0x1p-150), SingleText::out_of_range, 0},                 // the midpoint to 0
        Case{exact(std::nextafter(0x1p-150, 1.0)), SingleText::number, 0x00000001},
        Case{exact(0x1p-149 * 1.5), SingleText::number, 0x00000002},        // a tie to the even subnormal
        Case{"1e-46", SingleText::out_of_range, 0}, Case{"1e-999999999999", SingleText::out_of_range, 0},
        Case{"0." + std::string(2000, '0') + "1", SingleText::out_of_range, 0},
        Case{"1" + std::string(38, '0'), SingleText::number, 0x7E967699},
        // Not numbers.
        Case{"", SingleText::not_a_number, 0}, Case{"+", SingleText::not_a_number, 0},
        Case{".", SingleText::not_a_number, 0}, Case{"1e", SingleText::not_a_number, 0},
        Case{"1e+", SingleText::not_a_number, 0}, Case{"1.5.2", SingleText::not_a_number, 0},
        Case{"+-1", SingleText::not_a_number, 0}, Case{"0x10", SingleText::not_a_number, 0},
        Case{"inf", SingleText::not_a_number, 0}, Case{"nan", SingleText::not_a_number, 0},
        Case{"1,5", SingleText::not_a_number, 0}, Case{" 1", SingleText::not_a_number, 0},
        Case{"1 ", SingleText::not_a_number, 0}));

// Random decimals of every length, and the midpoints between random
// singles with a little above and below them, against the library's own
// correctly rounded conversion. Fifteen digits of a midpoint are often not
// the midpoint but give it as their nearest double: the single must still
// be the one on the decimal's own side.
// The library's own reading of a text, the same when it is right; it calls
// an underflow to zero out of range too.
testing::AssertionResult agrees_with_the_library(const std::string& text) {
  float expected = 0;
  const auto library = std::from_chars(text.data(), text.data() + text.size(), expected);
  const SingleText kind = library.ec == std::errc{} ? SingleText::number : SingleText::out_of_range;
  const NearestSingle r = nearest_single(text);
  if (r.kind != kind || (kind == SingleText::number && bits_of(r.value) != bits_of(expected))) {
    return testing::AssertionFailure() << text << " reads as " << r.value << ", the library's " << expected;
  }
  return testing::AssertionSuccess();
}

TEST(NearestSingle, AgreesWithTheLibrary) {
  std::mt19937 random(7);
  for (int k = 0; k < 50000; ++k) {
    std::string text;
    const int digits = 1 + static_cast<int>(random() % 30);
    for (int n = 0; n < digits; ++n) text += static_cast<char>('0' + random() % 10);
    text.insert(random() % (text.size() + 1), ".");
    if (text == ".") text = "0";
    text += "e" + std::to_string(static_cast<int>(random() % 100) - 60);
    ASSERT_TRUE(agrees_with_the_library(text));
  }
  for (int k = 0; k < 10000; ++k) {
    float a;
    const std::uint32_t bits = static_cast<std::uint32_t>(random()) & 0x7F7FFFFEu;
    std::memcpy(&a, &bits, sizeof a);
    const double mid = (static_cast<double>(a) + static_cast<double>(std::nextafter(a, HUGE_VALF))) / 2;
    for (const double x : {mid, std::nextafter(mid, 0.0), std::nextafter(mid, HUGE_VAL)}) {
      ASSERT_TRUE(agrees_with_the_library(exact(x)));
    }
    ASSERT_TRUE(agrees_with_the_library(exact(mid, 15)));
    ASSERT_TRUE(agrees_with_the_library(exact(mid, 16)));
  }
}

}  // namespace
}  // namespace floodeval::analysis
