// Output fields (Iw, Fw.d, Aw) and the decimal digits they are laid out from.
#include "recordio/output_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recordio/decimal_conversion.h"
#include "recordio/output_editing_fields.h"

namespace floodeval::recordio {
namespace {

float single(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The buffer starts as end markers, so a field that writes fewer or more
// than w characters shows in the text: "    .5000|" is exactly nine.
constexpr char marker = '|';
constexpr int max_width = 40;

std::string fixed_field(float v, int w, int d) {
  char out[max_width + 1];
  std::fill(out, out + sizeof out, marker);
  edit_fixed(v, w, d, out);
  return std::string(out, static_cast<std::size_t>(w) + 1);
}

std::string integer_field(std::int32_t v, int w) {
  char out[max_width + 1];
  std::fill(out, out + sizeof out, marker);
  edit_integer(v, w, out);
  return std::string(out, static_cast<std::size_t>(w) + 1);
}

std::string character_field(std::string_view element, int w) {
  char out[max_width + 1];
  std::fill(out, out + sizeof out, marker);
  edit_character(element.data(), static_cast<int>(element.size()), w, out);
  return std::string(out, static_cast<std::size_t>(w) + 1);
}

std::string hex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x",
                static_cast<unsigned>(std::bit_cast<std::uint32_t>(v)));
  return text;
}

struct FixedCase {
  float v;
  int w;
  int d;
  const char* expected;
};

void expect_fields(std::initializer_list<FixedCase> cases) {
  for (const FixedCase& c : cases) {
    EXPECT_EQ(fixed_field(c.v, c.w, c.d), c.expected)
        << "F" << c.w << "." << c.d << " of " << hex(c.v);
  }
}

TEST(FixedOutput, ValuesBelowOneHaveNoLeadingZero) {
  expect_fields({
      {0.5f, 9, 4, "    .5000|"},
      {0.0f, 9, 4, "    .0000|"},
      {-0.0f, 9, 4, "    .0000|"},
      {1.5f, 9, 4, "   1.5000|"},
      {-0.25f, 9, 4, "   -.2500|"},
      {single(0x3d4ccccdu), 9, 4, "    .0500|"},    // 0.05
      {single(0x3cf5c28fu), 10, 2, "       .03|"},  // 0.03
  });
}

TEST(FixedOutput, RoundsTheStoredValueHalfUpAtTheLastDecimal) {
  expect_fields({
      {single(0x387ba882u), 9, 4, "    .0001|"},  // 0.00006
      {single(0xb87ba882u), 9, 4, "   -.0001|"},  // -0.00006
      {single(0x3827c5acu), 9, 4, "    .0000|"},  // 0.00004
      {single(0xb827c5acu), 9, 4, "    .0000|"},  // -0.00004: no sign on a shown zero
      {single(0x3851b717u), 9, 4, "    .0000|"},  // 0.00005 is stored as 0.0000499999987...
      {single(0x411fffd6u), 9, 4, "  10.0000|"},  // 9.99996: the carry adds a digit
      {single(0x42c7fffau), 9, 4, " 100.0000|"},  // 99.9999542...
      {single(0x42c7fff9u), 9, 4, "  99.9999|"},  // 99.9999465...
      {single(0x3d4ccccdu), 4, 1, "  .1|"},       // 0.05: the first digit decides
      {single(0x3727c5acu), 9, 4, "    .0000|"},  // 0.00001: below the last decimal
      {single(0x00000001u), 9, 4, "    .0000|"},  // smallest subnormal
      {single(0x80000001u), 9, 4, "    .0000|"},
      // Exact halves go up, not to even.
      {0.03125f, 9, 4, "    .0313|"},
      {-0.03125f, 9, 4, "   -.0313|"},
      {0.125f, 5, 2, "  .13|"},
      {0.375f, 5, 2, "  .38|"},
      {2.5f, 5, 0, "   3.|"},
      {-0.5f, 5, 0, "  -1.|"},
  });
}

TEST(FixedOutput, ShowsAtMostSevenSignificantDigits) {
  expect_fields({
      {single(0x449a522bu), 9, 4, "1234.5680|"},    // 1234.5678
      {single(0x4640e6b6u), 10, 4, "12345.6800|"},  // 12345.678
      {1234.5625f, 9, 4, "1234.5630|"},             // an exact half at the eighth digit
      {1234567.0f, 10, 2, "1234567.00|"},
      {12345678.0f, 11, 2, "12345680.00|"},
      {single(0x3dcccccdu), 12, 10, " .1000000000|"},  // 0.1, not its exact .1000000015
  });
}

TEST(FixedOutput, TooLongForTheFieldGivesAsterisks) {
  expect_fields({
      {10000.0f, 9, 4, "*********|"},
      {-1000.0f, 9, 4, "*********|"},
      {single(0xc479ff5cu), 9, 4, "-999.9900|"},  // -999.99 fills the field exactly
      {9999.9999f, 9, 4, "*********|"},           // stored as 10000.0
      {12345678.0f, 10, 2, "**********|"},
      {single(0xc2c7fffau), 9, 4, "-100.0000|"},  // -99.9999542... carries to fill it exactly
      {single(0xc2c7fffau), 8, 4, "********|"},
      {single(0x7f7fffffu), 9, 4, "*********|"},  // the largest single
  });
}

TEST(FixedOutput, NoDecimalsKeepsTheDigitBeforeThePoint) {
  expect_fields({
      {single(0x3e99999au), 5, 0, "   0.|"},  // 0.3
      {single(0x3f333333u), 5, 0, "   1.|"},  // 0.7
      {single(0x3cf5c28fu), 5, 0, "   0.|"},  // 0.03: below the point entirely
      {-0.0f, 5, 0, "   0.|"},
      {single(0xbe99999au), 5, 0, "   0.|"},  // -0.3
      {99.5f, 3, 0, "***|"},
  });
}

TEST(IntegerOutput, RightJustifiedOrAsterisks) {
  const struct {
    std::int32_t v;
    int w;
    const char* expected;
  } cases[] = {
      {0, 5, "    0|"},
      {-12, 5, "  -12|"},
      {123456, 5, "*****|"},
      {100, 2, "**|"},
      {50, 10, "        50|"},
      {80, 2, "80|"},
      {-5, 2, "-5|"},
      {-10, 2, "**|"},
      {INT32_MIN, 11, "-2147483648|"},
      {INT32_MIN, 10, "**********|"},
      {INT32_MAX, 10, "2147483647|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(integer_field(c.v, c.w), c.expected) << "I" << c.w << " of " << c.v;
  }
}

TEST(CharacterOutput, RightJustifiedOrCut) {
  EXPECT_EQ(character_field("END ", 4), "END |");
  EXPECT_EQ(character_field("END ", 6), "  END |");
  EXPECT_EQ(character_field("END ", 2), "EN|");
}

// The form as text: "-0.15E1" for -1.5.
std::string form_text(float v) {
  const DecimalForm form = decimal_form(v);
  return std::string(form.negative ? "-" : "") + "0." +
         std::string(form.digits, static_cast<std::size_t>(form.count)) + "E" +
         std::to_string(form.exponent);
}

TEST(DecimalForm, SixteenDigitsOfTheExactValueHalfUp) {
  const struct {
    float v;
    const char* expected;
  } cases[] = {
      {0.5f, "0.5E0"},
      {-1.5f, "-0.15E1"},
      {0.0f, "0.0E0"},
      {-0.0f, "0.0E0"},
      {100.0f, "0.1E3"},
      {single(0x449a522bu), "0.1234567749023438E4"},  // 1234.5677490234375
      // 2^-24 = 5.9604644775390625E-8: an exact 5 at the 17th digit goes up.
      {single(0x33800000u), "0.5960464477539063E-7"},
      // 1.00004048206877949952E20: a 4 at the 17th goes down, whatever follows.
      {single(0x60ad7ab8u), "0.1000040482068779E21"},
      // ...2999999|848... carries through six nines; the zeros are dropped.
      {single(0x0091141eu), "0.1332336363E-37"},
      {single(0x00000001u), "0.1401298464324817E-44"},   // smallest subnormal, 105 digits
      {single(0x807fffffu), "-0.1175494210692441E-37"},  // largest subnormal
      {single(0x7f7fffffu), "0.3402823466385289E39"},    // largest single
  };
  for (const auto& c : cases) {
    EXPECT_EQ(form_text(c.v), c.expected) << hex(c.v);
  }
}

std::string general_fixed_field(float v, int w, int d) {
  char out[max_width + 1];
  std::fill(out, out + sizeof out, marker);
  edit_fixed_general(v, w, d, out);
  return std::string(out, static_cast<std::size_t>(w) + 1);
}

// The editor's integer route against the digit-string route: every single
// of three binades in the fields that show them most finely (25.2 million),
// and a stride over all singles of both signs in eight fields (16.8
// million).
TEST(FixedOutput, IntegerRouteAgreesWithTheDigitStringRoute) {
  std::string faults;
  int fault_count = 0;
  const auto check = [&](float v, int w, int d) {
    const std::string got = fixed_field(v, w, d);
    const std::string want = general_fixed_field(v, w, d);
    if (got != want && ++fault_count <= 10) {
      faults += "F" + std::to_string(w) + "." + std::to_string(d) + " of " + hex(v) + ": \"" + got +
                "\" wanted \"" + want + "\"\n";
    }
  };
  // 0.5 to 1 in F10.4: the last decimal decides. 1024 to 2048 in F9.4
  // and 8192 to 16384 in F10.4: the seventh significant digit decides.
  for (std::uint32_t bits = 0x3f000000u; bits < 0x3f800000u; ++bits) check(single(bits), 10, 4);
  for (std::uint32_t bits = 0x44800000u; bits < 0x45000000u; ++bits) check(single(bits), 9, 4);
  for (std::uint32_t bits = 0x46000000u; bits < 0x46800000u; ++bits) check(single(bits), 10, 4);
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 2039u) {
    for (const std::uint32_t b : {bits, bits | 0x80000000u}) {
      for (const auto& [w, d] : {std::pair{9, 4}, std::pair{10, 2}, std::pair{5, 0}, std::pair{2, 0},
                                 std::pair{19, 10}, std::pair{19, 0}, std::pair{19, 11}, std::pair{14, 11}}) {
        check(single(b), w, d);
      }
    }
  }
  EXPECT_EQ(fault_count, 0) << faults;
}

// A field of w columns between markers on both sides, by two editors;
// empty when both write the same, else both texts: a route that writes
// outside its w columns shows.
template <class Edit, class Other>
std::string differing_fields(int w, Edit edit, Other other) {
  char got[16 + max_width + 16];
  char want[sizeof got];
  std::fill(got, got + sizeof got, marker);
  std::fill(want, want + sizeof want, marker);
  edit(got + 16);
  other(want + 16);
  const auto length = 16 + static_cast<std::size_t>(w) + 16;
  if (std::memcmp(got, want, length) == 0) return {};
  return "\"" + std::string(got, length) + "\" wanted \"" + std::string(want, length) + "\"";
}

// The short route of Fw.d (fields of up to 16 columns and 7 decimals),
// and the output plan's editor for each such shape, against the units
// route they stand in for, in every such field shape
// with the widths around each decimal count: a stride through every
// magnitude of both signs, then densely where the fields show digits
// (1e-9 to 1e8), where the point, the sign, the blanks and the
// asterisks all move.
TEST(FixedOutput, ShortRouteAgreesWithTheUnitsRoute) {
  std::vector<std::pair<int, int>> shapes;
  for (int d = 0; d <= 7; ++d) {
    for (const int w : {d + 1, d + 2, d + 3, 8, 9, 10, 12, 16, 17}) {
      if (w >= d + 1 && (shapes.empty() || shapes.back() != std::pair{w, d})) shapes.emplace_back(w, d);
    }
  }
  std::string faults;
  int fault_count = 0;
  const auto check = [&](float v) {
    for (const auto& [w, d] : shapes) {
      const auto units = [&](char* out) { edit_fixed_units(v, w, d, out); };
      std::string fault = differing_fields(w, [&](char* out) { edit_fixed(v, w, d, out); }, units);
      if (fault.empty()) {
        // The editor made for the shape, with w and d as constants.
        fault = differing_fields(
            w, [&](char* out) { fixed_editor(w, d)(reinterpret_cast<const char*>(&v), w, d, out); }, units);
      }
      if (!fault.empty() && ++fault_count <= 10) {
        faults += "F" + std::to_string(w) + "." + std::to_string(d) + " of " + hex(v) + ": " + fault + "\n";
      }
    }
  };
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 16381u) {
    check(single(bits));
    check(single(bits | 0x80000000u));
  }
  for (std::uint32_t bits = 0x30895440u; bits < 0x4cbebc20u; bits += 2039u) {
    check(single(bits ^ ((bits & 1u) << 31)));
  }
  // Exact halves at every decimal, and the carries into a new digit.
  for (int i = 1; i < (1 << 16); ++i) check(static_cast<float>(i) / 256.0f);
  for (const float edge : {0.5e-7f, 0.95f, 9.5f, 99.95f, 9999.5f, 999999.5f, 9999999.5f}) {
    const std::uint32_t centre = std::bit_cast<std::uint32_t>(edge);
    for (std::uint32_t bits = centre - 300u; bits < centre + 300u; ++bits) check(single(bits));
  }
  EXPECT_EQ(fault_count, 0) << faults;
}

// The output plan's editors of Fw.4 from 9 to 16 columns (the year and
// interval rows' fields) and Fw.2 from 8 to 16 (the rates'), which take
// their own route below 1000, against the units route: every positive
// single from where every such field shows .0000 (.00) to 2^10 (from
// where the units route takes them all) in F10.4 (F10.2), and a third of
// the negative ones in F9.4 (F8.2); then in every width, a stride
// through all bit patterns of both signs, the ties (odd multiples of
// 1/32 and 1/8), the ends of every binade, zeros and subnormals, and
// every single near where a carry adds a digit or the route ends.
TEST(FixedOutput, FewDecimalsRouteAgreesWithTheUnitsRoute) {
  struct Route {
    int d;
    int narrowest;
    std::uint32_t lowest;  // below it every field shows 0
    std::vector<float> edges;
  };
  const Route routes[] = {
      {4, 9, 0x37000000u /* 2^-17 */, {0.00005f, 0.99995f, 9.99995f, 99.99995f, 999.99995f, 1024.0f}},
      {2, 8, 0x3b800000u /* 2^-8 */, {0.005f, 0.995f, 9.995f, 99.995f, 999.995f, 1024.0f}},
  };
  constexpr std::uint32_t highest = 0x44800000u;  // 2^10
  for (const Route& route : routes) {
    const int d = route.d;
    std::string faults;
    int fault_count = 0;
    const auto check = [&](std::uint32_t bits, int w) {
      const float v = single(bits);
      const std::string fault = differing_fields(
          w, [&](char* out) { fixed_editor(w, d)(reinterpret_cast<const char*>(&v), w, d, out); },
          [&](char* out) { edit_fixed_units(v, w, d, out); });
      if (!fault.empty() && ++fault_count <= 10) {
        faults += "F" + std::to_string(w) + "." + std::to_string(d) + " of " + hex(v) + ": " + fault + "\n";
      }
    };
    const auto every_width = [&](std::uint32_t bits) {
      for (int w = route.narrowest; w <= 16; ++w) {
        check(bits, w);
        check(bits | 0x80000000u, w);
      }
    };
    for (std::uint32_t bits = route.lowest; bits < highest; ++bits) check(bits, 10);
    for (std::uint32_t bits = route.lowest; bits < highest; bits += 3u) check(bits | 0x80000000u, route.narrowest);
    for (std::uint32_t bits = 0; bits < 0x80000000u; bits += 9973u) every_width(bits);
    for (int i = 1; i < 32 * 1024; i += 2) every_width(std::bit_cast<std::uint32_t>(static_cast<float>(i) / 32.0f));
    for (int i = 1; i < 8 * 1024; i += 2) every_width(std::bit_cast<std::uint32_t>(static_cast<float>(i) / 8.0f));
    for (std::uint32_t biased = 0; biased < 256; ++biased) {
      for (std::uint32_t m = 0; m < 64; ++m) {
        every_width(biased << 23 | m);
        every_width(biased << 23 | (0x7FFFFFu - m));
      }
    }
    for (const float edge : route.edges) {
      const std::uint32_t centre = std::bit_cast<std::uint32_t>(edge);
      for (std::uint32_t bits = centre - 300u; bits < centre + 300u; ++bits) every_width(bits);
    }
    EXPECT_EQ(fault_count, 0) << faults;
  }
}

// The short route of Iw, and the output plan's editor for each width
// (from four columns on its own route for 0 to 9999), against the
// digit-by-digit one: every value up
// to 200,000 of both signs, a stride through the rest, and the ends of
// the range, in every width up to the widest that is short and beyond.
TEST(IntegerOutput, ShortRouteAgreesWithTheDigitRoute) {
  std::string faults;
  int fault_count = 0;
  const auto check = [&](std::int32_t v) {
    for (int w = 1; w <= 17; ++w) {
      const auto digits = [&](char* out) { edit_integer_digits(v, w, out); };
      std::string fault = differing_fields(w, [&](char* out) { edit_integer(v, w, out); }, digits);
      if (fault.empty()) {
        fault = differing_fields(
            w, [&](char* out) { integer_editor(w)(reinterpret_cast<const char*>(&v), w, 0, out); }, digits);
      }
      if (!fault.empty() && ++fault_count <= 10) {
        faults += "I" + std::to_string(w) + " of " + std::to_string(v) + ": " + fault + "\n";
      }
    }
  };
  for (std::int32_t v = -200000; v <= 200000; ++v) check(v);
  for (std::int64_t v = INT32_MIN; v <= INT32_MAX; v += 65521) check(static_cast<std::int32_t>(v));
  for (const std::int32_t v : {INT32_MIN, INT32_MIN + 1, INT32_MAX, -100000000, -99999999, 99999999, 100000000}) {
    check(v);
  }
  EXPECT_EQ(fault_count, 0) << faults;
}

// The output plan's editor for each width against edit_character, on
// an element of four bytes.
TEST(CharacterOutput, PlanEditorsAgreeWithTheEditor) {
  for (const char* element : {"END ", "ab\0d", "\xff\x01 Z"}) {
    for (int w = 1; w <= 20; ++w) {
      const std::string fault = differing_fields(
          w, [&](char* out) { character_editor(w)(element, w, 0, out); },
          [&](char* out) { edit_character(element, 4, w, out); });
      EXPECT_EQ(fault, "") << "A" << w;
    }
  }
}

// A second route to Fw.d, kept apart from the editor: the exact value in
// fixed notation, rounded half up in place by column, first to 16
// significant digits and then to the last decimal or the seventh
// significant digit, whichever comes first.
std::string reference_fixed(float v, int w, int d) {
  char buf[256];
  const auto converted =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 160);
  std::string text(buf, converted.ptr);
  const bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  const std::size_t point = text.find('.');
  // A spare leading 0 takes a carry out of the top digit.
  std::string s = "0" + text.substr(0, point) + text.substr(point + 1);
  const std::size_t before_point = point + 1;

  const auto round_to = [&s](std::size_t keep) {
    if (keep >= s.size()) return;
    bool up = s[keep] >= '5';
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(keep), s.end(), '0');
    for (std::size_t i = keep; up && i-- > 0;) {
      up = s[i] == '9';
      s[i] = up ? '0' : static_cast<char>(s[i] + 1);
    }
  };
  if (std::size_t first = s.find_first_not_of('0'); first != std::string::npos) {
    round_to(first + 16);
    first = s.find_first_not_of('0');
    round_to(std::min(before_point + static_cast<std::size_t>(d), first + 7));
  }
  const bool shows_zero = s.find_first_not_of('0') == std::string::npos;

  std::string integer = s.substr(0, before_point);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  if (integer.empty() && d == 0) integer = "0";
  const std::string field = (negative && !shows_zero ? "-" : "") + integer + "." +
                            s.substr(before_point, static_cast<std::size_t>(d));
  const auto width = static_cast<std::size_t>(w);
  return (field.size() > width ? std::string(width, '*')
                               : std::string(width - field.size(), ' ') + field) +
         marker;
}

TEST(FixedOutput, AgreesWithAReferenceOverManyValues) {
  std::string faults;
  int fault_count = 0;
  const auto check = [&](float v) {
    for (const auto& [w, d] : {std::pair{9, 4}, std::pair{10, 4}}) {
      const std::string got = fixed_field(v, w, d);
      const std::string want = reference_fixed(v, w, d);
      if (got != want && ++fault_count <= 10) {
        faults += "F" + std::to_string(w) + "." + std::to_string(d) + " of " + hex(v) + ": \"" +
                  got + "\" wanted \"" + want + "\"\n";
      }
    }
  };
  // Every magnitude, by a stride through the bit patterns, of both signs.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 4093u) {
    check(single(bits));
    check(single(bits | 0x80000000u));
  }
  // Where the fields round: 1e-5 to 1e6, more densely.
  for (std::uint32_t bits = 0x3727c5acu; bits < 0x49742400u; bits += 331u) {
    check(single(bits ^ ((bits & 1u) << 31)));
  }
  // Every multiple of 1/32 up to 16384: exact halves at the last place
  // shown, which is the 5th, 4th, 3rd or 2nd decimal by magnitude.
  for (int i = 1; i < (1 << 19); ++i) {
    check(static_cast<float>(i) / 32.0f);
    check(-static_cast<float>(i) / 32.0f);
  }
  // Every single near the points where a carry adds a digit or overflows.
  for (const float edge :
       {0.00005f, 0.99995f, 9.99995f, 99.99995f, 999.99995f, 9999.9995f, 99999.995f}) {
    const std::uint32_t centre = std::bit_cast<std::uint32_t>(edge);
    for (std::uint32_t bits = centre - 2000u; bits < centre + 2000u; ++bits) {
      check(single(bits));
      check(single(bits | 0x80000000u));
    }
  }
  EXPECT_EQ(fault_count, 0) << faults;
}

}  // namespace
}  // namespace floodeval::recordio
